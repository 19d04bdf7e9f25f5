// The proxy factories: which endpoint a remote-invocation object is given, and what becomes of
// the object when the interface is had, refused, or released.
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include "platform/soap/Registry.h"
#include "platform/soap/THTTPRIO.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"
#include "settings/ModuleSettings.h"

namespace {

using NS_Auth::AuthSoapTypeInfo;
using NS_Auth::GetAuthSoap;
using NS_Vorlanex::GetVorlanexSoap;

// The settings start from their defaults and differ in the host alone. Both factories build their
// default addresses from it, so it must be installed before a call that passes an empty address.
void InstallServiceHost(const UnicodeString& host) {
    ModuleSettings settings;
    settings.ServiceHost = host;
    InstallSettings(settings);
}

using TFactory = std::function<std::shared_ptr<IInvokable>(bool, UnicodeString, THTTPRIO*)>;

const TFactory kAuth = [](bool useWSDL, UnicodeString addr, THTTPRIO* rio) {
    return std::shared_ptr<IInvokable>(GetAuthSoap(useWSDL, addr, rio));
};
const TFactory kVorlanex = [](bool useWSDL, UnicodeString addr, THTTPRIO* rio) {
    return std::shared_ptr<IInvokable>(GetVorlanexSoap(useWSDL, addr, rio));
};

// Addr is what the caller passes; the strings after it are what the object must hold afterwards.
// URL mode fills URL and leaves the other three empty, WSDL mode does the reverse.
struct TEndpointCase {
    const char* What;
    const TFactory* Factory;
    bool UseWSDL;
    UnicodeString Addr;
    UnicodeString URL, WSDLLocation, Service, Port;
};

TEST(ServiceFactories, GiveTheObjectTheDefaultOrTheGivenEndpoint) {
    InstallServiceHost(QStringLiteral("tovin-host.test"));
    const UnicodeString authURL = QStringLiteral("http://tovin-host.test:9080/Auth.asmx");
    const UnicodeString vxURL = QStringLiteral("http://tovin-host.test:9082/Vorlanex.asmx");
    const UnicodeString given = QStringLiteral("http://elsewhere.test:81/Service.asmx");
    // One space is not an empty address: it must reach the object as it stands instead of being
    // replaced by the default.
    const UnicodeString blank = QStringLiteral(" ");
    const UnicodeString none;
    const UnicodeString wsdl = QStringLiteral("?wsdl");
    const UnicodeString auth = QStringLiteral("Auth"), authPort = QStringLiteral("AuthSoap12");
    const UnicodeString vx = QStringLiteral("Vorlanex"), vxPort = QStringLiteral("VorlanexSoap12");
    // An empty address in WSDL mode becomes the default address plus "?wsdl", with the service and
    // port names beside it. A given address, such as the one on port 81, gets no suffix in either
    // mode.
    const TEndpointCase cases[] = {
        {"auth, default URL", &kAuth, false, none, authURL, none, none, none},
        {"auth, default WSDL", &kAuth, true, none, none, authURL + wsdl, auth, authPort},
        {"auth, given URL", &kAuth, false, given, given, none, none, none},
        {"auth, given WSDL, no ?wsdl added", &kAuth, true, given, none, given, auth, authPort},
        {"auth, blank URL", &kAuth, false, blank, blank, none, none, none},
        {"auth, blank WSDL", &kAuth, true, blank, none, blank, auth, authPort},
        {"store, default URL", &kVorlanex, false, none, vxURL, none, none, none},
        {"store, default WSDL", &kVorlanex, true, none, none, vxURL + wsdl, vx, vxPort},
        {"store, given URL", &kVorlanex, false, given, given, none, none, none},
        {"store, given WSDL", &kVorlanex, true, given, none, given, vx, vxPort},
        {"store, blank URL", &kVorlanex, false, blank, blank, none, none, none},
    };
    for (const TEndpointCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Declared before the proxy, so that the proxy lets go first at the end of each pass and
        // the parent deletes the object afterwards.
        QObject owner;
        // QPointer turns null if the object is deleted, so a freed object is noticed below before
        // its properties are read.
        QPointer<THTTPRIO> rio = new THTTPRIO(&owner);
        UnicodeString addr = c.Addr;
        const std::shared_ptr<IInvokable> proxy = (*c.Factory)(c.UseWSDL, addr, rio);
        EXPECT_NE(proxy, nullptr);
        EXPECT_EQ(addr, c.Addr);
        ASSERT_FALSE(rio.isNull());
        EXPECT_EQ(rio->URL(), c.URL);
        EXPECT_EQ(rio->WSDLLocation(), c.WSDLLocation);
        EXPECT_EQ(rio->Service(), c.Service);
        EXPECT_EQ(rio->Port(), c.Port);
    }
}

TEST(ServiceFactories, DefaultAddressesKeepTheBracketsOfAnIPv6Host) {
    // The host goes in front of ":9080" as it is written. Without its brackets, the colon before
    // the port could not be told from those inside the address.
    InstallServiceHost(QStringLiteral("[fd00::20]"));
    QObject owner;
    auto* authRIO = new THTTPRIO(&owner);
    auto* storeRIO = new THTTPRIO(&owner);
    auto* wsdlRIO = new THTTPRIO(&owner);
    const NS_Auth::_di_AuthSoap auth = GetAuthSoap(false, UnicodeString(), authRIO);
    const NS_Vorlanex::_di_VorlanexSoap store = GetVorlanexSoap(false, UnicodeString(), storeRIO);
    const NS_Auth::_di_AuthSoap wsdl = GetAuthSoap(true, UnicodeString(), wsdlRIO);
    ASSERT_TRUE(auth && store && wsdl);
    EXPECT_EQ(authRIO->URL(), QStringLiteral("http://[fd00::20]:9080/Auth.asmx"));
    EXPECT_EQ(storeRIO->URL(), QStringLiteral("http://[fd00::20]:9082/Vorlanex.asmx"));
    EXPECT_EQ(wsdlRIO->WSDLLocation(), QStringLiteral("http://[fd00::20]:9080/Auth.asmx?wsdl"));
}

TEST(ServiceFactories, LeaveTheCallersEmptyAddressEmpty) {
    InstallServiceHost(QStringLiteral("tovin-host.test"));
    const UnicodeString addr;
    const NS_Auth::_di_AuthSoap proxy = GetAuthSoap(false, addr);
    EXPECT_NE(proxy, nullptr);
    EXPECT_TRUE(addr.isEmpty());
}

// Puts a stand-in under AuthSoap's identifier, which sees every object the factory asks for the
// interface; the start-up registration is put back afterwards.
class AuthSoapStandIn : public ::testing::Test {
  protected:
    enum class TAnswer { Forward, Refuse, OtherInterface };

    // The static fields outlive each test, so they are reset here. FStandIn is a copy of the real
    // description with its MakeProxy replaced; the real one leaves the registry first, so that the
    // factory's request for the interface finds the copy.
    void SetUp() override {
        InstallServiceHost(QStringLiteral("tovin-host.test"));
        Answer = TAnswer::Forward;
        Asked.clear();
        Destroyed = 0;
        FStandIn = AuthSoapTypeInfo();
        FStandIn.MakeProxy = &MakeProxy;
        InvRegistry()->UnRegisterInterface(&AuthSoapTypeInfo());
        InvRegistry()->RegisterInterface(&FStandIn, NS_Auth::AuthNamespace,
                                         QStringLiteral("utf-8"));
    }
    void TearDown() override {
        InvRegistry()->UnRegisterInterface(&FStandIn);
        NS_Auth::RegisterAuthTypes();
    }

    // Static, like the two fields below, because MakeProxy is a static function and has no fixture
    // to read them from.
    static inline TAnswer Answer = TAnswer::Forward;
    static inline std::vector<QPointer<THTTPRIO>> Asked;
    static inline int Destroyed = 0;

  private:
    // A proxy of some other interface, holding its reference like any proxy.
    class TOtherProxy : public IInvokable, private TRIOProxy {
      public:
        // Carries AuthSoap's type description but does not derive from AuthSoap, so it is a
        // non-null answer that cannot be converted to the interface.
        explicit TOtherProxy(THTTPRIO* rio) : TRIOProxy(rio, AuthSoapTypeInfo()) {}
    };

    static std::shared_ptr<IInvokable> MakeProxy(THTTPRIO* rio) {
        Asked.push_back(rio);
        QObject::connect(rio, &QObject::destroyed, [] { ++Destroyed; });
        switch (Answer) {
            case TAnswer::Forward:
                // Asks the real description; FStandIn.MakeProxy would lead back to this function
                // without end.
                return AuthSoapTypeInfo().MakeProxy(rio);
            case TAnswer::Refuse:
                return nullptr;
            case TAnswer::OtherInterface:
                return std::make_shared<TOtherProxy>(rio);
        }
        return nullptr;
    }

    TIntfTypeInfo FStandIn{};
};

TEST_F(AuthSoapStandIn, FreesTheObjectItMadeWhenTheInterfaceIsRefused) {
    // A null answer and a proxy of the wrong type must end alike: an empty result, and the one
    // object made for the call destroyed once.
    for (const TAnswer answer : {TAnswer::Refuse, TAnswer::OtherInterface}) {
        Answer = answer;
        Asked.clear();
        Destroyed = 0;
        EXPECT_EQ(GetAuthSoap(), nullptr);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_TRUE(Asked[0].isNull());
        EXPECT_EQ(Destroyed, 1);
    }
}

TEST_F(AuthSoapStandIn, NeverFreesTheCallersObject) {
    for (const TAnswer answer : {TAnswer::Refuse, TAnswer::Forward}) {
        Answer = answer;
        Asked.clear();
        Destroyed = 0;
        QObject owner;
        THTTPRIO* rio = new THTTPRIO(&owner);
        {
            // The inner block releases the proxy before Destroyed is read. The owner still lives
            // at that point, so a count of 0 shows that neither the refusal nor the release
            // deleted the object.
            const NS_Auth::_di_AuthSoap proxy = GetAuthSoap(false, QString(), rio);
            EXPECT_EQ(proxy != nullptr, answer == TAnswer::Forward);
            ASSERT_EQ(Asked.size(), 1u);
            EXPECT_EQ(Asked[0], rio);
        }
        EXPECT_EQ(Destroyed, 0);
        EXPECT_EQ(rio->URL(), QStringLiteral("http://tovin-host.test:9080/Auth.asmx"));
    }
}

TEST_F(AuthSoapStandIn, MakesANewObjectPerCallThatLivesAsLongAsItsProxy) {
    NS_Auth::_di_AuthSoap first = GetAuthSoap();
    NS_Auth::_di_AuthSoap second = GetAuthSoap();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_NE(Asked[0], Asked[1]);
    // One reference and no parent: the caller's pointer alone keeps the object alive, so each
    // reset below must delete its own object at once and leave the other.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(Asked[0]->parent(), nullptr);

    first.reset();
    EXPECT_TRUE(Asked[0].isNull());
    EXPECT_FALSE(Asked[1].isNull());
    second.reset();
    EXPECT_TRUE(Asked[1].isNull());
    EXPECT_EQ(Destroyed, 2);
}

// Without the stand-in: nothing registered under the identifier at all.
TEST(ServiceFactories, ReturnEmptyAndKeepTheCallersSettingsWhenNothingIsRegistered) {
    InstallServiceHost(QStringLiteral("tovin-host.test"));
    InvRegistry()->UnRegisterInterface(&AuthSoapTypeInfo());
    QObject owner;
    QPointer<THTTPRIO> rio = new THTTPRIO(&owner);
    // The result is empty, yet the object must keep the WSDL location, service and port that the
    // call gave it.
    const NS_Auth::_di_AuthSoap inWSDLMode = GetAuthSoap(true, QString(), rio);
    const NS_Auth::_di_AuthSoap created = GetAuthSoap();
    // Registered again before the checks, since a failed ASSERT returns from the test and would
    // leave later tests without the interface.
    NS_Auth::RegisterAuthTypes();

    EXPECT_EQ(inWSDLMode, nullptr);
    EXPECT_EQ(created, nullptr);
    ASSERT_FALSE(rio.isNull());
    EXPECT_EQ(rio->WSDLLocation(), QStringLiteral("http://tovin-host.test:9080/Auth.asmx?wsdl"));
    EXPECT_EQ(rio->Service(), QStringLiteral("Auth"));
    EXPECT_EQ(rio->Port(), QStringLiteral("AuthSoap12"));
    EXPECT_TRUE(rio->URL().isEmpty());
    EXPECT_NE(GetAuthSoap(false, QString(), rio), nullptr);
}

}  // namespace
