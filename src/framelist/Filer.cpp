/*
 * Copies objects through a two-way dispatch and turns their properties into bytes and back. One
 * DefineProperties serves both directions: a writer stores each property as it is declared, while
 * a reader takes a name from the stream, runs the declarations and lets the matching one read the
 * value. The reader's calls share pos_, current_ and handled_, so a ReadData callback must consume
 * exactly its own value, or the next name is read from the wrong place.
 */
#include "framelist/Filer.h"

#include "common/ByteOrder.h"
#include "common/Exceptions.h"

void TPersistent::Assign(const TPersistent* Source) {
    if (Source != nullptr) {
        // The source gets the chance to fill this object through its virtual AssignTo; when it has
        // no override, the base AssignTo ends the attempt with an exception.
        Source->AssignTo(this);
    } else {
        throw EConvertError::Assign("nil", ClassName());
    }
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    throw EConvertError::Assign(ClassName(), Dest->ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

// ---- writing ----

void TWriter::DefineProperty(const std::string& Name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& WriteData, bool HasData) {
    if (HasData && WriteData) {
        WritePropName(Name);
        WriteData(*this);
    }
}

void TWriter::WritePropName(const std::string& name) {
    // The length has one byte, so 255 characters at most are stored. The reader compares whole
    // names, so a declared name must fit, and it must not be empty, since a zero length ends the
    // properties.
    const size_t n = name.size() > 255 ? 255 : name.size();
    out_.push_back(static_cast<uint8_t>(n));
    out_.insert(out_.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
}

void TWriter::WriteInteger(int32_t Value) {
    const uint32_t u = static_cast<uint32_t>(Value);
    // 200 does not fit 8 signed bits, so it is stored as type 3 and the bytes C8 00; -1 is stored
    // as type 2 and the byte FF.
    if (Value >= -128 && Value <= 127) {
        WriteValue(TValueType::vaInt8);
        out_.push_back(static_cast<uint8_t>(u));
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(TValueType::vaInt16);
        uint8_t b[2];
        PutLe16(b, u);
        out_.insert(out_.end(), b, b + 2);
    } else {
        WriteValue(TValueType::vaInt32);
        uint8_t b[4];
        PutLe32(b, u);
        out_.insert(out_.end(), b, b + 4);
    }
}

void TWriter::WriteProperties(TPersistent& Instance) {
    Instance.DefineProperties(*this);
    out_.push_back(0); // empty name: end of the properties
}

// ---- reading ----

uint8_t TReader::ReadByte() {
    if (pos_ >= size_) {
        throw EReadError();
    }
    return data_[pos_++];
}

void TReader::CheckValue(TValueType expected) {
    if (ReadByte() != static_cast<uint8_t>(expected)) {
        throw EReadError("Invalid property value");
    }
}

bool TReader::EndOfList() {
    // Data that stops inside a list raises here, so a loop waiting for the end of the list cannot
    // run on.
    if (pos_ >= size_) {
        throw EReadError();
    }
    return data_[pos_] == static_cast<uint8_t>(TValueType::vaNull);
}

int32_t TReader::ReadInteger() {
    const auto type = static_cast<TValueType>(ReadByte());
    switch (type) {
    case TValueType::vaInt8:
        // The signed cast restores negative values: FF becomes -1 and not 255.
        return static_cast<int8_t>(ReadByte());
    case TValueType::vaInt16: {
        uint8_t b[2];
        for (uint8_t& c : b) {
            c = ReadByte();
        }
        return static_cast<int16_t>(Le16(b));
    }
    case TValueType::vaInt32: {
        uint8_t b[4];
        for (uint8_t& c : b) {
            c = ReadByte();
        }
        return static_cast<int32_t>(Le32(b));
    }
    default:
        throw EReadError("Invalid property value");
    }
}

std::string TReader::ReadPropName() {
    const uint8_t n = ReadByte();
    // Comparing with what is left cannot overflow, because pos_ never passes size_.
    if (size_ - pos_ < n) {
        pos_ = size_;
        throw EReadError();
    }
    std::string name(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return name;
}

void TReader::DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                             const std::function<void(TWriter&)>&, bool) {
    // The first declaration that matches takes the value; a later one with the same name is passed
    // over, as the value is already consumed.
    if (!handled_ && Name == current_ && ReadData) {
        handled_ = true;
        ReadData(*this);
    }
}

void TReader::ReadProperties(TPersistent& Instance) {
    for (;;) {
        current_ = ReadPropName();
        if (current_.empty()) {
            return;
        }
        handled_ = false;
        // Every name runs all the declarations again, so the order in the stream need not be the
        // order of declaration.
        Instance.DefineProperties(*this);
        if (!handled_) {
            throw EReadError(Format("Property %s does not exist", current_.c_str()));
        }
    }
}
