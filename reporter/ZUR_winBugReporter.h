#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <exception>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ZUR_winBugReporter {

// "Report This Error": asks the user what happened, then mails the report
// through the system's mail program or saves it as a text file.
// One window serves one report.
class ZUR_winBugReporter : public QDialog {
    Q_OBJECT
public:
    explicit ZUR_winBugReporter(QWidget* parent = nullptr);

    bool bokayToSend = false;
    bool bSaveToFile = false;
    std::shared_ptr<QDateTime> dtOccured;
    QString sCompanyName;
    QString sEmailAddress;
    QString sProductName;

    // Shows the window modally and delivers the report; returns once it has closed.
    void askToSend(const QString& title);
    void askToSend(const QString& title, const QString& location, const QString& stack);
    void askToSend(const QString& title, const QString& location, const QString& otherMessages,
                   const QString& stack);

    // The report text: the mailed form, or the saved one that begins with a note
    // naming the recipient.
    QString ReportText(bool forFile) const;
    // "mailto:" link with the subject and the mailed report as its body.
    QString MailLink() const;
    QString MailSubject() const;

    static QString GetSystemInformation();
    static QString EncodeURL(const QString& text);
    static QString getProcessorType();

    QWidget* iconCanvas() const;
    QLabel* stMessage() const;
    QLabel* stNote() const;
    QPlainTextEdit* userDescription() const;
    QPushButton* btnCancel() const;
    QPushButton* btnEmail() const;
    QPushButton* btnSave() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void btnCancel_Action();
    void btnEmail_Action();
    void btnSave_Action();
    // False when the description is empty and the user wants to go back and type one.
    bool confirmDescription(const QString& goOnCaption);
    void SendReport();
    void SaveReport();
    void placeControls();
    void runAction(void (ZUR_winBugReporter::*action)());

    QString mTitle;
    QString mLocation;
    QString mOtherMessages;
    QString mStack;
    QString mSystem;
    std::exception_ptr mFailure;

    QWidget* mIconCanvas = nullptr;
    QLabel* mMessage = nullptr;
    QLabel* mNote = nullptr;
    QPlainTextEdit* mDescription = nullptr;
    QPushButton* mCancel = nullptr;
    QPushButton* mEmail = nullptr;
    QPushButton* mSave = nullptr;
};

} // namespace ZUR_winBugReporter
