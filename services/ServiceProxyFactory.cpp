/*
 * Builds a service's default address from the configured host and records an address, default or
 * given, on a remote-invocation object.
 */
#include "services/ServiceProxyFactory.h"

#include "settings/ModuleSettings.h"

UnicodeString DefaultServiceAddress(const TServiceEndpoint& service, bool useWSDL) {
    const UnicodeString url =
        QStringLiteral("http://") + Settings().ServiceHost + QLatin1String(service.PortAndPath);
    return useWSDL ? url + QStringLiteral("?wsdl") : url;
}

void SetServiceEndpoint(THTTPRIO& rio, const TServiceEndpoint& service, bool useWSDL,
                        const UnicodeString& addr) {
    // Each mode leaves the other's fields untouched, so a reused object keeps what was set
    // earlier.
    if (useWSDL) {
        rio.SetWSDLLocation(addr);
        rio.SetService(QLatin1String(service.Service));
        rio.SetPortValue(QLatin1String(service.Port));
    } else {
        rio.SetURL(addr);
    }
}
