#pragma once
// The HTTP remote-invocation object: hands out proxies of registered interfaces and carries
// each call of an operation to the service as one SOAP request over HTTP.
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QUuid>

#include "platform/runtime/Strings.h"
#include "platform/soap/SoapValue.h"
#include "platform/soap/TypeInfo.h"

class THttpTransport;

class THTTPRIO : public QObject {
    Q_OBJECT
  public:
    // Without owner the object lives as long as the last reference to a proxy it handed out;
    // with one, the owner frees it.
    explicit THTTPRIO(QObject* owner);
    ~THTTPRIO() override;

    void SetURL(const UnicodeString& url) { FURL = url; }
    const UnicodeString& URL() const { return FURL; }
    // WSDL mode is recorded only: the module never locates a service through its document.
    void SetWSDLLocation(const UnicodeString& location) { FWSDLLocation = location; }
    const UnicodeString& WSDLLocation() const { return FWSDLLocation; }
    void SetService(const UnicodeString& service) { FService = service; }
    const UnicodeString& Service() const { return FService; }
    void SetPortValue(const UnicodeString& port) { FPort = port; }
    const UnicodeString& Port() const { return FPort; }

    // The limits of each call, as THttpTransport takes them.
    int ConnectTimeoutMs = 15000;
    int CallTimeoutMs = 120000;
    int StallTimeoutMs = 30000;

    // The proxy for a registered interface, holding one reference; empty when the interface is
    // not registered.
    std::shared_ptr<IInvokable> QueryInterface(const QUuid& iid);

    // One call: writes the request, posts it to URL(), reads the reply.
    UnicodeString Invoke(const TIntfTypeInfo& intf, int slot, const std::vector<TSoapValue>& args);

    // Reference counting by the proxies this object handed out.
    void AddRef();
    void Release();

  private:
    THttpTransport& Transport();

    UnicodeString FURL, FWSDLLocation, FService, FPort;
    int FRefCount = 0;
    std::unique_ptr<THttpTransport> FTransport;
};

// Base of generated proxies: keeps the object alive while the proxy lives. An object freed by
// its owner before its proxies leaves them unusable, not dangling: a call then fails.
class TRIOProxy {
  protected:
    TRIOProxy(THTTPRIO* rio, const TIntfTypeInfo& intf) : FRIO(rio), FIntf(intf) { FRIO->AddRef(); }
    ~TRIOProxy() {
        if (FRIO) FRIO->Release();
    }
    UnicodeString Invoke(int slot, const std::vector<TSoapValue>& args);

  private:
    QPointer<THTTPRIO> FRIO;
    const TIntfTypeInfo& FIntf;
};
