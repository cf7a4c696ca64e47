// The program's exception classes. Every failure of the program's own classes and of the layers
// that stand in for the platform is raised as one of these; the application's default error
// handling shows Message() in a message box.
#pragma once

#include <exception>
#include <string>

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

// A file that cannot be opened for reading. The message is the program's own; the file and
// the system's reason ("No such file or directory") are kept for a command-line report.
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName, std::string reason = {})
        : EStreamError(Format("Cannot open file %s", fileName.c_str())), fileName_(fileName),
          reason_(std::move(reason)) {}
    const std::string& FileName() const { return fileName_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string fileName_;
    std::string reason_;
};

// A file that cannot be created for writing.
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName)
        : EStreamError(Format("Cannot create file %s", fileName.c_str())) {}
};

// A file that the system refused to write, with its reason ("No space left on device").
class EFWriteError : public EStreamError {
public:
    EFWriteError(const std::string& fileName, const std::string& reason)
        : EStreamError(Format("Cannot write %s: %s", fileName.c_str(), reason.c_str())) {}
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
