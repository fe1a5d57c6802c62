#pragma once

#include "editors/HTTPContent.h"
#include "platform/network/UrlConnection.h"

#include <QDialog>

#include <memory>

class ProgramURLConnection;
class ProgressWheel;
class QLabel;
class QPushButton;

// A small window-modal sheet that sends one request and waits for it: a
// spinning wheel, the caller's status text and Cancel. It closes as soon as
// the request has an outcome (the answer, an error, or Cancel / Escape) and
// RequestData hands back what came of it. One window serves one request.
class ModalURLConnectionWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 100;

    // The sheet is modal on parent's window.
    explicit ModalURLConnectionWindow(QWidget* parent = nullptr);
    ~ModalURLConnectionWindow() override;

    // Time-outs and size cap of the request; by default 60 s without a byte,
    // two minutes in all and 2 MiB of body.
    static Platform::UrlLimits defaultLimits();
    void setLimits(const Platform::UrlLimits& limits);

    // method "GET" or "POST" in any letter case; params the encoded query
    // (GET, appended after "?") or form body (POST). Waits in a nested event
    // loop until the request has an outcome and returns ReturnContent. Any
    // other method answers Error at once (ProtocolInvalidOperationError).
    std::shared_ptr<HTTPContent> RequestData(const QString& method, const QString& params, const QString& url,
                                             const QString& statusText);

    std::shared_ptr<HTTPContent> ReturnContent() const { return mReturnContent; }

    ProgressWheel* URLConnectionProgressWheel() const { return mWheel; }
    ProgramURLConnection* ModalURLConnection() const { return mConnection; }
    QLabel* StatusLabel() const { return mStatus; }
    QPushButton* CancelPushButton() const { return mCancel; }

public slots:
    // Escape and the window manager's close end here: both cancel.
    void reject() override;
    void done(int result) override;

protected:
    void ModalURLConnection_PostContentReceived(const QUrl& url, int httpStatus, const QByteArray& content);
    void ModalURLConnection_PostError(int errorNumber, const QString& message, quint32 systemError);
    void CancelPushButton_Action();
    void Event_Open();

private:
    bool hasOutcome() const;

    ProgressWheel* mWheel = nullptr;
    ProgramURLConnection* mConnection = nullptr;
    QLabel* mStatus = nullptr;
    QPushButton* mCancel = nullptr;
    std::shared_ptr<HTTPContent> mReturnContent;
};
