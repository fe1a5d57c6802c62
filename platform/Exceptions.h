#pragma once

#include "platform/Symbolizer.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <string>
#include <vector>

// The program's failure types. Every failure the program raises derives from
// RuntimeException, which records where it was made so an error report can show it.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(QString message = {}, int errorNumber = 0);
    ~RuntimeException() override = default;

    const char* what() const noexcept override;

    const QString& Message() const { return mMessage; }
    int ErrorNumber() const { return mErrorNumber; }
    void setMessage(const QString& message);

    // The class name shown to the user ("DatabaseException", ...).
    virtual QString className() const { return QStringLiteral("RuntimeException"); }

    // The call stack where the exception was raised, innermost frame first, named
    // from the program's symbols and debug information; the exception's own
    // constructors are left out. Only addresses are kept until this is asked.
    std::vector<Platform::StackFrame> StackFrames() const;
    // The same as text: each frame's function, or "module(+0xoffset) [0xaddress]"
    // for a frame nothing names.
    QStringList Stack() const;

private:
    QString mMessage;
    int mErrorNumber = 0;
    std::string mWhat;
    std::vector<void*> mFrames;
};

#define KV_DECLARE_EXCEPTION(Name, Base)                                   \
    class Name : public Base {                                             \
    public:                                                                \
        using Base::Base;                                                  \
        QString className() const override { return QStringLiteral(#Name); } \
    };

KV_DECLARE_EXCEPTION(NilObjectException, RuntimeException)
KV_DECLARE_EXCEPTION(OutOfBoundsException, RuntimeException)
KV_DECLARE_EXCEPTION(KeyNotFoundException, RuntimeException)
KV_DECLARE_EXCEPTION(IllegalCastException, RuntimeException)
KV_DECLARE_EXCEPTION(IOException, RuntimeException)
KV_DECLARE_EXCEPTION(JSONException, RuntimeException)
KV_DECLARE_EXCEPTION(FunctionNotFoundException, RuntimeException)
KV_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException)
// Raised to end the program or a thread; the error reporter ignores these.
KV_DECLARE_EXCEPTION(EndException, RuntimeException)
KV_DECLARE_EXCEPTION(ThreadEndException, RuntimeException)

// A failure reported by SQLite: ErrorNumber() is SQLite's result code.
class DatabaseException : public RuntimeException {
public:
    DatabaseException(int sqliteCode, const QString& message)
        : RuntimeException(message, sqliteCode) {}
    QString className() const override { return QStringLiteral("DatabaseException"); }
};

// Wraps a foreign exception (std::exception from a library) into our type.
RuntimeException fromStdException(const std::exception& e);
