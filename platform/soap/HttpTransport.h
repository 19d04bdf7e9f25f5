#pragma once
// One synchronous HTTP/1.1 POST over libcurl's easy interface; one handle per transport.
#include <QByteArray>

#include "platform/runtime/Strings.h"

struct THttpReply {
    long Status = 0;
    QByteArray ContentType;
    QByteArray Body;
};

// The URL as messages show it: without the user name and password it may carry.
UnicodeString DisplayURL(const UnicodeString& url);

class THttpTransport {
  public:
    THttpTransport();
    ~THttpTransport();
    THttpTransport(const THttpTransport&) = delete;
    THttpTransport& operator=(const THttpTransport&) = delete;

    int ConnectTimeoutMs = 15000;
    int CallTimeoutMs = 120000;  // the whole call, from the connection to the reply's last byte
    // Once the reply has begun, no byte received for this long ends the call; before, only the
    // whole call's limit holds.
    int StallTimeoutMs = 30000;

    // Raises ESOAPHTTPException, naming the URL, when no reply could be had (refused, time-out,
    // stalled or cut-off reply, redirect, an option libcurl refused); any HTTP status that came
    // with a reply is returned.
    THttpReply Post(const UnicodeString& url, const QByteArray& contentType,
                    const QByteArray& body);

  private:
    void* FCurl;
};
