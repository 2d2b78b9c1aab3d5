#include "CDomainName.h"

#include <QTest>

using Problem = CDomainName::Problem;
Q_DECLARE_METATYPE(CDomainName::Problem)

class tst_DomainName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void problemOf_data();
    void problemOf();
    void reduce_data();
    void reduce();
    void entryAndNameAreInverse();
};

void tst_DomainName::problemOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Problem>("problem");
    QTest::newRow("plain") << QStringLiteral("example.com") << Problem::None;
    QTest::newRow("spaces inside") << QStringLiteral(" Not A Domain") << Problem::None;
    QTest::newRow("longest") << QString(CDomainName::MaxLength, u'a') << Problem::None;
    QTest::newRow("too long") << QString(CDomainName::MaxLength + 1, u'a') << Problem::TooLong;
    QTest::newRow("too long with comma") << (QString(CDomainName::MaxLength, u'a') + u',') << Problem::TooLong;
    QTest::newRow("nul") << QString(QChar(0)) << Problem::Unprintable;
    QTest::newRow("tab") << QStringLiteral("a\tb.com") << Problem::Unprintable;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b.com") << Problem::Unprintable;
    QTest::newRow("zero-width space") << QStringLiteral("a\u200Bb.com") << Problem::Unprintable;
    QTest::newRow("control before comma") << QStringLiteral("a,\u0007b.com") << Problem::Unprintable;
    QTest::newRow("comma") << QStringLiteral("a,b.com") << Problem::Comma;
}

void tst_DomainName::problemOf()
{
    QFETCH(QString, name);
    QFETCH(Problem, problem);
    QCOMPARE(CDomainName::problemOf(name), problem);
}

void tst_DomainName::reduce_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Problem>("problem");

    QTest::newRow("address with path") << "https://www.wsj.com/news/markets" << "wsj.com" << Problem::None;
    QTest::newRow("http and www") << "http://www.example.com/some/page" << "example.com" << Problem::None;
    QTest::newRow("scheme in capitals") << "HTTP://Example.COM/" << "example.com" << Problem::None;
    QTest::newRow("other scheme") << "ftp://files.example.org" << "files.example.org" << Problem::None;
    QTest::newRow("no scheme, two slashes") << "//cdn.example.net/x.js" << "cdn.example.net" << Problem::None;
    QTest::newRow("user info and port") << "https://me:secret@shop.example.com:8443/cart" << "shop.example.com"
                                        << Problem::None;
    QTest::newRow("port alone") << "example.com:8080" << "example.com" << Problem::None;
    QTest::newRow("query without path") << "example.com?q=a,b" << "example.com" << Problem::None;
    QTest::newRow("fragment") << "example.com#top" << "example.com" << Problem::None;
    QTest::newRow("trailing dot") << "example.com." << "example.com" << Problem::None;
    QTest::newRow("spaces around, byte-order mark") << QStringLiteral("﻿  example.com 	") << "example.com"
                                                    << Problem::None;
    QTest::newRow("www only at the start") << "mywww.example.com" << "mywww.example.com" << Problem::None;
    QTest::newRow("many parts") << "a.b.example.co.uk" << "a.b.example.co.uk" << Problem::None;
    QTest::newRow("not Latin") << QStringLiteral("Bücher.de") << QStringLiteral("bücher.de") << Problem::None;
    QTest::newRow("long address, short host") << "https://example.com/" + QString(400, u'p') << "example.com"
                                              << Problem::None;

    QTest::newRow("space inside") << "my site.com" << QString() << Problem::Space;
    QTest::newRow("no dot") << "localhost" << QString() << Problem::NoDot;
    QTest::newRow("scheme only") << "https://" << QString() << Problem::Empty;
    QTest::newRow("empty") << "   " << QString() << Problem::Empty;
    QTest::newRow("over-long") << QString(250, u'a') + ".com" << QString() << Problem::TooLong;
    QTest::newRow("label over 63") << QString(64, u'a') + ".com" << QString() << Problem::TooLong;
    QTest::newRow("comma") << "http://www.x,y.example.com/page" << QString() << Problem::Comma;
    QTest::newRow("control character") << QStringLiteral("ab.com") << QString() << Problem::Unprintable;
    QTest::newRow("empty label") << "a..com" << QString() << Problem::NotAHostName;
    QTest::newRow("markup") << "shop<b>.example.com" << QString() << Problem::NotAHostName;
    QTest::newRow("IPv4 address") << "http://127.0.0.1/" << QString() << Problem::Address;
}

void tst_DomainName::reduce()
{
    QFETCH(QString, pasted);
    QFETCH(QString, name);
    QFETCH(Problem, problem);
    const CDomainName::Reduced reduced = CDomainName::reduce(pasted);
    QCOMPARE(reduced.name, name);
    QCOMPARE(reduced.problem, problem);
    QCOMPARE(CDomainName::reason(problem).isEmpty(), problem == Problem::None);
}

void tst_DomainName::entryAndNameAreInverse()
{
    QCOMPARE(CDomainName::entry(QStringLiteral("a.com")), QStringLiteral("  a.com"));
    QCOMPARE(CDomainName::nameOf(QStringLiteral("   a.com ")), QStringLiteral("a.com"));
    QCOMPARE(CDomainName::nameOf(CDomainName::entry(QStringLiteral("a.com"))), QStringLiteral("a.com"));
    QCOMPARE(CDomainName::withoutWww(QStringLiteral("www.a.com")), QStringLiteral("a.com"));
}

QTEST_APPLESS_MAIN(tst_DomainName)
#include "tst_DomainName.moc"
