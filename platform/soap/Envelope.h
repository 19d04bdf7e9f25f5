#pragma once
// SOAP 1.2 document/literal messages: the request of one operation call, and the result or
// fault of its reply.
#include <vector>

#include <QByteArray>

#include "platform/runtime/Exception.h"
#include "platform/runtime/Strings.h"
#include "platform/soap/Registry.h"
#include "platform/soap/SoapValue.h"

// A reply that could not be read as the operation's result or fault; the message names the peer.
class ESOAPHTTPException : public Exception {
  public:
    using Exception::Exception;
};
// A fault sent back by the service: the message is the fault's reason text.
class ERemotableException : public Exception {
  public:
    ERemotableException(const UnicodeString& reason, const UnicodeString& faultCode)
        : Exception(reason), FFaultCode(faultCode) {}
    const UnicodeString& FaultCode() const { return FFaultCode; }

  private:
    UnicodeString FFaultCode;
};

struct TSoapRequest {
    QByteArray ContentType;  // application/soap+xml; charset=utf-8; action="..."
    QByteArray Body;         // UTF-8 envelope
};

// Raises Exception when an argument cannot be carried (a character XML 1.0 has no room for) or
// the interface's options ask for a message form the runtime does not write. A null date-time
// argument goes as an element marked xsi:nil.
TSoapRequest WriteRequest(const TInterfaceEntry& intf, const TMethodInfo& method,
                          const std::vector<TSoapValue>& args);

// The text of <operationResponse><operationResult>. A fault raises ERemotableException; a
// document that is not a SOAP 1.2 envelope, is malformed, or holds a DTD raises
// ESOAPHTTPException. `endpoint` names the peer in messages.
UnicodeString ReadReply(const QByteArray& body, const TMethodInfo& method,
                        const UnicodeString& endpoint);
