#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "platform/soap/Envelope.h"
#include "tests/platform/soap/SoapTestInterface.h"
#include "tests/support/SoapEnvelope.h"

namespace soaptest {
namespace {

QByteArray Operation(const char* name, const QByteArray& params) {
    return QByteArray("<") + name + " xmlns=\"" + kNamespace + "\">" + params + "</" + name + ">";
}

QString MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no exception)");
}

// The text of the one <value> element of a request, as an XML reader sees it.
QString ValueAsRead(const QByteArray& body) {
    QXmlStreamReader xml(body);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("value")) return xml.readElementText();
    }
    return QStringLiteral("(no value element: %1)").arg(xml.errorString());
}

const TXSDateTime kWinterParis(QDateTime(QDate(2026, 12, 21), QTime(10, 30, 0, 250),
                                         Qt::OffsetFromUTC, 3600));

using SoapRequestTest = SoapInterfaceTest;

TEST_F(SoapRequestTest, StringAndInt64CallIsWrittenExactly) {
    const TSoapRequest request =
        WriteRequest(Intf(), Method(mConnect), {QStringLiteral("q+/Zx9=="), int64_t(4)});

    EXPECT_EQ(request.ContentType,
              "application/soap+xml; charset=utf-8; "
              "action=\"http://soap.tests.example/connectWithToken\"");
    EXPECT_EQ(request.Body, SoapEnvelope(Operation("connectWithToken",
                                                   "<authToken>q+/Zx9==</authToken>"
                                                   "<authClientID>4</authClientID>")));
}

TEST_F(SoapRequestTest, CallWithoutParametersHasAnEmptyOperationElement) {
    const TSoapRequest request = WriteRequest(Intf(), Method(mPing), {});

    EXPECT_EQ(request.ContentType,
              "application/soap+xml; charset=utf-8; action=\"http://soap.tests.example/ping\"");
    EXPECT_EQ(request.Body, SoapEnvelope(Operation("ping", "")));
}

TEST_F(SoapRequestTest, ValuesTakeTheirLexicalForms) {
    static const TXSDateTime westOfUtc(
        QDateTime(QDate(1999, 1, 2), QTime(3, 4, 5, 6), Qt::OffsetFromUTC, -(5 * 3600 + 1800)));
    static const TXSDateTime utc(QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC));
    struct Case {
        MethodId method;
        TSoapValue value;
        QByteArray element;
    };
    const Case cases[] = {
        {mString, QStringLiteral("<&>\"'"), "<value>&lt;&amp;&gt;\"'</value>"},
        {mString, QStringLiteral("a]]>b"), "<value>a]]&gt;b</value>"},
        {mString, QString::fromUtf8("é € 😀"),
         "<value>\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</value>"},
        {mString, QStringLiteral("l1\r\nl2\tend\n"), "<value>l1&#13;\nl2\tend\n</value>"},
        {mString, QString(), "<value></value>"},
        {mLong, std::numeric_limits<int64_t>::min(), "<value>-9223372036854775808</value>"},
        {mLong, std::numeric_limits<int64_t>::max(), "<value>9223372036854775807</value>"},
        {mInt, std::numeric_limits<int>::min(), "<value>-2147483648</value>"},
        {mInt, std::numeric_limits<int>::max(), "<value>2147483647</value>"},
        {mFloat, static_cast<float>(0.1), "<value>0.1</value>"},
        {mFloat, 1e-45f, "<value>1e-45</value>"},
        {mFloat, FLT_MAX, "<value>3.4028235e+38</value>"},
        {mFloat, -0.0f, "<value>-0</value>"},
        {mFloat, 2.5f, "<value>2.5</value>"},
        {mFloat, std::numeric_limits<float>::infinity(), "<value>INF</value>"},
        {mFloat, -std::numeric_limits<float>::infinity(), "<value>-INF</value>"},
        {mFloat, std::numeric_limits<float>::quiet_NaN(), "<value>NaN</value>"},
        {mBool, true, "<value>true</value>"},
        {mBool, false, "<value>false</value>"},
        {mDate, &kWinterParis, "<value>2026-12-21T10:30:00.250+01:00</value>"},
        {mDate, &westOfUtc, "<value>1999-01-02T03:04:05.006-05:30</value>"},
        {mDate, &utc, "<value>2026-06-01T00:00:00.000Z</value>"},
        {mDate, static_cast<const TXSDateTime*>(nullptr), "<value xsi:nil=\"true\"/>"},
        {mColour, TEnumValue{&kColour, 0}, "<value>cUnknown</value>"},
        {mColour, TEnumValue{&kColour, 2}, "<value>cGreen</value>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.toStdString());
        const TSoapRequest request = WriteRequest(Intf(), Method(c.method), {c.value});
        EXPECT_EQ(request.Body, SoapEnvelope(Operation(Method(c.method).Name, c.element)));
    }
}

TEST_F(SoapRequestTest, StringsReadBackExactly) {
    const QString texts[] = {
        QStringLiteral("a\r\nb\rc\n"),
        QStringLiteral("\r"),
        QStringLiteral(" \t lead and trail \t "),
        QStringLiteral("<Token>&amp;</Token>"),
        QString::fromUtf8("é€😀 \u0085\u2028 \u00A0"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ValueAsRead(WriteRequest(Intf(), Method(mString), {text}).Body), text);
    }
}

TEST_F(SoapRequestTest, FloatsReadBackToTheSameSinglePrecisionValue) {
    const float values[] = {0.1f,
                            1.0f / 3.0f,
                            1e-45f,
                            FLT_MIN,
                            FLT_MAX,
                            16777217.0f,
                            static_cast<float>(123456.789),
                            -2.5e-20f,
                            3.14159265f};
    for (const float value : values) {
        const QString text = ValueAsRead(WriteRequest(Intf(), Method(mFloat), {value}).Body);
        SCOPED_TRACE(text.toStdString());
        const float back = std::strtof(text.toLatin1().constData(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0);
        EXPECT_LE(text.size(), 15);  // shortest digits, not the double's
    }
}

TEST_F(SoapRequestTest, CharactersXmlCannotCarryAreRefusedNamingTheParameter) {
    const QString bad[] = {
        QStringLiteral("a\x01z"),     QString::fromUtf8("nul\0z", 5),
        QStringLiteral("\x0B"),       QStringLiteral("\x1F"),
        QString(QChar(0xFFFE)),       QString(QChar(0xFFFF)),
        QString(QChar(0xD83D)) + "x", QStringLiteral("x") + QChar(0xDE00),
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        const QString message = MessageOf([&] { WriteRequest(Intf(), Method(mString), {text}); });
        EXPECT_TRUE(message.contains(QString::fromUtf8("« value »"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("echoString"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("U+"))) << message.toStdString();
    }
}

TEST_F(SoapRequestTest, ParameterWithItsOwnNamespaceCarriesIt) {
    const TSoapRequest request = WriteRequest(
        Intf(), Method(mImport),
        {QStringLiteral("S1"), QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"),
         TEnumValue{&kColour, 1}});

    EXPECT_EQ(request.Body,
              SoapEnvelope(Operation("importArchive",
                                     "<sessionID>S1</sessionID>"
                                     "<projectUID xmlns=\"http://types.tests.example/wsdl/types/\">"
                                     "{0F8FAD5B-D9CB-469F-A165-70867728950E}</projectUID>"
                                     "<sourceType>cRed</sourceType>")));
}

TEST_F(SoapRequestTest, ArgumentsThatDoNotMatchTheOperationAreRefused) {
    static const TEnumTypeInfo otherEnum{{TTypeKind::Enumeration, "Other"}, {"oA", "oB"}};
    static const TXSDateTime invalid;
    struct Case {
        MethodId method;
        std::vector<TSoapValue> args;
        const char* fragment;
    };
    const Case cases[] = {
        {mConnect, {QStringLiteral("t")}, "attend 2"},
        {mPing, {QStringLiteral("t")}, "attend 0"},
        // An int where the operation takes an int64 must be widened by the caller.
        {mConnect, {QStringLiteral("t"), 4}, "authClientID"},
        {mFloat, {int64_t(1)}, "value"},
        {mColour, {TEnumValue{&kColour, 3}}, "3"},
        {mColour, {TEnumValue{&kColour, -1}}, "-1"},
        {mColour, {TEnumValue{&otherEnum, 0}}, "value"},
        {mDate, {&invalid}, "date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_THROW(WriteRequest(Intf(), Method(c.method), c.args), Exception);
        const QString message = MessageOf([&] { WriteRequest(Intf(), Method(c.method), c.args); });
        EXPECT_TRUE(message.contains(QLatin1String(c.fragment))) << message.toStdString();
    }
}

TEST_F(SoapRequestTest, InterfaceWithoutDocumentLiteralSoap12IsRefused) {
    const TInterfaceEntry& rpc = *InvRegistry()->GetInterface(&kRpcSoap);
    const QString message = MessageOf([&] { WriteRequest(rpc, kRpcSoap.Methods[0], {}); });
    EXPECT_TRUE(message.contains(QLatin1String("RpcSoap"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("SOAP 1.2"))) << message.toStdString();
}

TEST_F(SoapRequestTest, ActionThatWouldBreakTheHeaderIsRefused) {
    TInterfaceEntry entry = Intf();
    entry.SOAPAction = QStringLiteral("urn:a\"; evil=\"%operationName%");
    EXPECT_THROW(WriteRequest(entry, Method(mPing), {}), Exception);
    entry.SOAPAction = QStringLiteral("urn:a\r\nX-Injected: 1/%operationName%");
    EXPECT_THROW(WriteRequest(entry, Method(mPing), {}), Exception);
}

}  // namespace
}  // namespace soaptest
