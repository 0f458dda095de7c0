#pragma once
// Runtime failures of the platform carry the old error numbers, so that each window can react
// to them exactly as its handlers expect (drive change, search recovery, open failure path...).
#include <QString>
#include <exception>
#include <string>

namespace ql {

enum ErrNo : int {
    ErrCallRefused = 5,
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrDeviceUnavailable = 68,
    ErrDiskNotReady = 71,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
    ErrInvalidProperty = 380,
    ErrInvalidPicture = 481,
};

class PlatformError : public std::exception {
public:
    explicit PlatformError(int number, QString detail = {});
    int number() const noexcept { return number_; }
    const QString& detail() const noexcept { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString detail_;
    std::string what_;
};

[[noreturn]] void raise(int number, const QString& detail = {});

// "Resume next" style: runs one statement and swallows only platform errors.
// Returns the error number the statement left (0 when it succeeded).
template <class F>
int resumeNext(F&& statement)
{
    try {
        statement();
        return 0;
    } catch (const PlatformError& e) {
        return e.number();
    }
}

// Handler that ends the routine silently: the body runs until the first platform error.
template <class F>
bool endOnError(F&& body)
{
    try {
        body();
        return true;
    } catch (const PlatformError&) {
        return false;
    }
}

} // namespace ql
