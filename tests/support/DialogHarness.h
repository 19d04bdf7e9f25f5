#pragma once
// What the dialog tests watch the module through: the message boxes it shows, the addresses it
// hands to the browser, and the settings and application object a run needs.
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>

#include "settings/ModuleSettings.h"

// Plays the user who reads every message box and presses OK.
class MessageBoxRecorder : public QObject {
    Q_OBJECT
  public:
    MessageBoxRecorder();
    QStringList Texts;
    // Called with each box before it is dismissed.
    std::function<void()> OnBox;

  private:
    void Poll();
    QTimer FTimer;
};

// Stands in for the default browser: every address the module opens is recorded, as the
// desktop hands it over, and nothing is started.
class BrowserRecorder : public QObject {
    Q_OBJECT
  public:
    BrowserRecorder();
    ~BrowserRecorder() override;
    QList<QByteArray> Addresses;

  public slots:
    void Open(const QUrl& url);
};

struct RecordedRequest;

// The text of a request's parameter, found by its element's local name; null when absent.
QString RequestValue(const RecordedRequest& request, const char* parameter);

// Complete settings for the services on host; each test takes a host of its own.
ModuleSettings TestSettings(const std::string& host);

// Runs action from the event loop, once, as soon as condition holds.
void WhenTrue(std::function<bool()> condition, std::function<void()> action);

// Lets the events that are already on their way be handled: queued activations, the return
// from a dismissed box.
void Settle();

// Makes content the whole of the file at path; a test failure when it can't.
void WriteFile(const QString& path, const QByteArray& content);

// The bytes of the file at path, or "<no file>" when there is none to read.
QByteArray FileBytes(const QString& path);

// Runs the event loop until done() holds; false when it never came within a generous bound,
// which only a broken module reaches.
bool ProcessEventsUntil(const std::function<bool()>& done);
