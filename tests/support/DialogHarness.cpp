#include "tests/support/DialogHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "tests/support/StandinService.h"

MessageBoxRecorder::MessageBoxRecorder() {
    connect(&FTimer, &QTimer::timeout, this, &MessageBoxRecorder::Poll);
    FTimer.start(5);
}

void MessageBoxRecorder::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    Texts << box->text();
    if (OnBox) OnBox();
    box->button(QMessageBox::Ok)->click();
}

BrowserRecorder::BrowserRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
}

BrowserRecorder::~BrowserRecorder() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void BrowserRecorder::Open(const QUrl& url) {
    Addresses << url.toEncoded();
}

ModuleSettings TestSettings(const std::string& host) {
    ModuleSettings settings;
    settings.ServiceHost = QString::fromStdString(host);
    settings.ConfiguratorPage =
        QStringLiteral("http://%1:9030/Lumora/Lumora.html").arg(settings.ServiceHost);
    settings.ServicePassword = QStringLiteral("s3cret");
    settings.TokenKey = QByteArray(32, '\x2A');
    settings.TokenIV = QByteArray(16, '\x11');
    return settings;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool ProcessEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void WhenTrue(std::function<bool()> condition, std::function<void()> action) {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action] {
        if (!condition()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

QString RequestValue(const RecordedRequest& request, const char* parameter) {
    QXmlStreamReader reader(QByteArray::fromStdString(request.Body));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String(parameter))
            return reader.readElementText();
    }
    return QString();
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}
