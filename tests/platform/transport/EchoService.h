#pragma once
// A small service interface, registered for the length of one test, called through THTTPRIO
// against stand-in services on loopback addresses.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/soap/Envelope.h"
#include "platform/soap/Registry.h"
#include "platform/soap/THTTPRIO.h"

namespace transporttest {

inline const char* const kNamespace = "http://echo.tests.example/";

class IEchoSoap : public IInvokable {
  public:
    virtual UnicodeString echo(const UnicodeString& text, int64_t count) = 0;
    virtual UnicodeString ping() = 0;
};

std::shared_ptr<IInvokable> MakeEchoProxy(THTTPRIO* rio);

enum EchoSlot { sEcho, sPing };

inline const TIntfTypeInfo kEchoSoap{
    {TTypeKind::Interface, "EchoSoap"},
    QUuid("{3F1B6E2A-58C4-4D0B-9A77-1E2D3C4B5A01}"),
    {
        {"echo", {{"text", TTypeKind::String, nullptr}, {"count", TTypeKind::Int64, nullptr}}},
        {"ping", {}},
    },
    MakeEchoProxy,
};

class TEchoSoapProxy : public IEchoSoap, private TRIOProxy {
  public:
    explicit TEchoSoapProxy(THTTPRIO* rio) : TRIOProxy(rio, kEchoSoap) {}
    UnicodeString echo(const UnicodeString& text, int64_t count) override {
        return Invoke(sEcho, {text, count});
    }
    UnicodeString ping() override { return Invoke(sPing, {}); }
};

inline std::shared_ptr<IInvokable> MakeEchoProxy(THTTPRIO* rio) {
    return std::make_shared<TEchoSoapProxy>(rio);
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : FName(name) {
        const char* old = std::getenv(name);
        FHadValue = old != nullptr;
        if (FHadValue) FOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (FHadValue)
            setenv(FName.c_str(), FOld.c_str(), 1);
        else
            unsetenv(FName.c_str());
    }

  private:
    std::string FName, FOld;
    bool FHadValue = false;
};

class EchoServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TInvokableClassRegistry* registry = InvRegistry();
        registry->RegisterInterface(&kEchoSoap, QString::fromLatin1(kNamespace), "utf-8");
        registry->RegisterDefaultSOAPAction(&kEchoSoap,
                                            QString::fromLatin1(kNamespace) + "%operationName%");
        registry->RegisterInvokeOptions(&kEchoSoap, ioDocumentLiteral);
        registry->RegisterInvokeOptions(&kEchoSoap, ioSOAP12);
    }
    void TearDown() override { InvRegistry()->UnRegisterInterface(&kEchoSoap); }

    // A proxy served by a new object without owner, sending to url.
    static std::shared_ptr<IEchoSoap> Echo(const std::string& url, THTTPRIO** rio = nullptr) {
        auto* object = new THTTPRIO(nullptr);
        object->SetURL(QString::fromStdString(url));
        if (rio) *rio = object;
        auto proxy = std::dynamic_pointer_cast<IEchoSoap>(object->QueryInterface(kEchoSoap.Guid));
        EXPECT_TRUE(proxy);
        return proxy;
    }

    // The message of the exception of type E that call raises; a failure if it raises none.
    template <typename E>
    static QString MessageOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const E& error) {
            return error.Message();
        }
        ADD_FAILURE() << "the call raised no exception";
        return {};
    }

  private:
    // The peers are loopback addresses: whatever proxy the machine running the tests is set to
    // use must not come between.
    ScopedEnv FNoHttpProxy{"http_proxy", nullptr};
    ScopedEnv FNoAllProxy{"ALL_PROXY", nullptr};
    ScopedEnv FNoAllProxyLower{"all_proxy", nullptr};
};

}  // namespace transporttest
