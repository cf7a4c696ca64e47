// The program's exception classes. Every failure of the program's own classes and of the layers
// that stand in for the platform is raised as one of these; the application's default error
// handling shows Message() in a message box.
#pragma once

#include <exception>
#include <string>

#include "common/ShownName.h"

// printf-style formatting into a std::string ("Value must be within %d..%d").
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A list index outside the allowed span, or a list beyond its capacity.
class EListError : public Exception {
public:
    EListError() : Exception("List index out of bounds") {}
    using Exception::Exception;
};

// A value outside a list's inclusive range.
class EOutOfRange : public EListError {
public:
    EOutOfRange(int min, int max) : EListError(Format("Value must be within %d..%d", min, max)) {}
};

// An object that cannot be assigned from another ("Cannot assign a %s to a %s").
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError Assign(const std::string& sourceName, const std::string& destName) {
        return EConvertError(
            Format("Cannot assign a %s to a %s", sourceName.c_str(), destName.c_str()));
    }
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// A failure on a named file. The message is the program's own (the name as messages show it);
// the file and the system's reason ("No such file or directory"), when there is one, are kept
// for a command-line report.
class EFileError : public EStreamError {
public:
    EFileError(const std::string& message, const std::string& fileName, std::string reason)
        : EStreamError(message), fileName_(fileName), reason_(std::move(reason)) {}
    const std::string& FileName() const { return fileName_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string fileName_;
    std::string reason_;
};

// A file that cannot be opened for reading.
class EFOpenError : public EFileError {
public:
    explicit EFOpenError(const std::string& fileName, std::string reason = {})
        : EFileError("Cannot open file " + ShownName(fileName), fileName, std::move(reason)) {}
};

// A file that cannot be created for writing.
class EFCreateError : public EFileError {
public:
    explicit EFCreateError(const std::string& fileName, std::string reason = {})
        : EFileError("Cannot create file " + ShownName(fileName), fileName, std::move(reason)) {}
};

// A write to a file that fell short (a full disk, say): the message is the stream's own, without
// the name, which FileName() keeps.
class EFWriteError : public EFileError {
public:
    explicit EFWriteError(const std::string& fileName, std::string reason = {})
        : EFileError("Stream write error", fileName, std::move(reason)) {}
};

// A movie that the system refused to write, with its reason ("No space left on device"): the
// build ends there with this one message.
class EMovieWriteError : public EFileError {
public:
    EMovieWriteError(const std::string& fileName, const std::string& reason)
        : EFileError("Cannot write " + ShownName(fileName) + ": " + reason, fileName, reason) {}
};

// The component filer's read error: a value of the wrong kind, a list without its start or end,
// an unknown property, or a stream that ends too early.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
    using EStreamError::EStreamError;
};

// A graphic file that is not of the expected format.
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic() : Exception("Bitmap image is not valid") {}
    using Exception::Exception;
};

// A control or allocation that can take no more.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// Where a reader or builder sends a message meant for the user: a message box in the program,
// stderr in the batch builder, a recorder in tests.
class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // A remark that needs no answer (how the frames were adapted, say), given once; shown
    // beside the progress rather than in a box. Dropped where nobody shows it.
    virtual void ShowNote(const std::string& text) { (void)text; }
};
