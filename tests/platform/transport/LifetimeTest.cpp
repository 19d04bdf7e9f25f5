// How long a remote-invocation object lives: as long as its proxies when it has no owner, as
// long as its owner otherwise.
#include <gtest/gtest.h>
#include <QPointer>

#include "tests/platform/transport/EchoService.h"

using namespace transporttest;

namespace {

class LifetimeTest : public EchoServiceTest {};

TEST_F(LifetimeTest, ObjectWithoutOwnerEndsWithItsLastProxy) {
    auto* rio = new THTTPRIO(nullptr);
    bool destroyed = false;
    // The signal is emitted from QObject's destructor, so the flag records the moment of deletion
    // without reading rio, which dangles afterwards.
    QObject::connect(rio, &QObject::destroyed, [&] { destroyed = true; });

    // Each query gives a proxy of its own, which the inequality check below confirms, so the
    // object has to count its proxies and not shared_ptr copies.
    std::shared_ptr<IInvokable> first = rio->QueryInterface(kEchoSoap.Guid);
    std::shared_ptr<IInvokable> second = rio->QueryInterface(kEchoSoap.Guid);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    std::shared_ptr<IInvokable> copy = first;

    // Dropping first releases nothing yet, because copy shares its control block. The first proxy
    // dies with copy, and the object must then still live for second.
    first.reset();
    copy.reset();
    EXPECT_FALSE(destroyed);
    second.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(LifetimeTest, ObjectWithOwnerOutlivesItsProxies) {
    auto owner = std::make_unique<QObject>();
    // QPointer turns null when the object is deleted, so the test can ask about it after the owner
    // is gone.
    QPointer<THTTPRIO> rio = new THTTPRIO(owner.get());

    // This is the only proxy, so its release is the very event that ends an object without an
    // owner.
    rio->QueryInterface(kEchoSoap.Guid).reset();
    EXPECT_FALSE(rio.isNull());

    owner.reset();
    EXPECT_TRUE(rio.isNull());
}

TEST_F(LifetimeTest, ProxyOfAnObjectItsOwnerFreedFailsInsteadOfCrashing) {
    auto owner = std::make_unique<QObject>();
    auto* rio = new THTTPRIO(owner.get());
    rio->SetURL(QStringLiteral("http://127.0.0.47:9/"));
    auto echo = std::dynamic_pointer_cast<IEchoSoap>(rio->QueryInterface(kEchoSoap.Guid));
    ASSERT_TRUE(echo);

    // Deleting the parent deletes its children, so rio dangles from here on while echo is still
    // held.
    owner.reset();

    const QString message = MessageOf<Exception>([&] { echo->ping(); });
    EXPECT_TRUE(message.contains(QStringLiteral("EchoSoap"))) << message.toStdString();
    // The release is explicit so that the proxy's own end, after its object has gone, is exercised
    // too.
    echo.reset();
}

TEST_F(LifetimeTest, UnregisteredInterfaceGivesNothingAndKeepsTheObject) {
    QPointer<THTTPRIO> rio = new THTTPRIO(nullptr);
    EXPECT_FALSE(rio->QueryInterface(QUuid("{00000000-0000-0000-0000-0000000000AB}")));
    EXPECT_FALSE(rio.isNull());
    // No proxy was handed out, so none can end the object by its release, and the test deletes it
    // itself.
    delete rio.data();
}

TEST_F(LifetimeTest, CallThroughAnInterfaceNoLongerRegisteredFails) {
    auto* rio = new THTTPRIO(nullptr);
    rio->SetURL(QStringLiteral("http://127.0.0.47:9/"));
    auto echo = std::dynamic_pointer_cast<IEchoSoap>(rio->QueryInterface(kEchoSoap.Guid));
    ASSERT_TRUE(echo);
    // The interface goes after the proxy was obtained, so the failure has to come from the call
    // and not from QueryInterface.
    InvRegistry()->UnRegisterInterface(&kEchoSoap);
    const QString message = MessageOf<Exception>([&] { echo->ping(); });
    EXPECT_TRUE(message.contains(QStringLiteral("EchoSoap"))) << message.toStdString();
}

}  // namespace
