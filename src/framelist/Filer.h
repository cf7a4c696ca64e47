// The component filer: stores an object's published data as a binary property stream.
//
// A stream is a sequence of properties, each a name (one length byte, then the characters)
// followed by its value, and ends with an empty name. Values carry a one-byte type:
// 0 ends a list, 1 starts a list, 2/3/4 are integers of 1, 2 or 4 bytes (little-endian, two's
// complement). An integer is always written in the smallest form that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TFiler;
class TReader;
class TWriter;

// Base of objects that can be assigned and streamed.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const char* ClassName() const { return "TPersistent"; }
    // Copies Source into this object; the base form asks Source to assign itself, and fails with
    // EConvertError when Source is null or cannot.
    virtual void Assign(const TPersistent* Source);
    // Declares the object's stored properties to a reader or writer; the base has none.
    virtual void DefineProperties(TFiler& Filer);

protected:
    // Fills Dest from this object, for classes that know Dest; the base form fails.
    virtual void AssignTo(TPersistent* Dest) const;
};

enum class TValueType : uint8_t { vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4 };

class TFiler {
public:
    virtual ~TFiler() = default;
    // Declares one property: ReadData runs when a reader meets Name; WriteData runs when
    // a writer stores the object and HasData is true.
    virtual void DefineProperty(const std::string& Name,
                                const std::function<void(TReader&)>& ReadData,
                                const std::function<void(TWriter&)>& WriteData, bool HasData) = 0;
};

class TWriter : public TFiler {
public:
    explicit TWriter(std::vector<uint8_t>& out) : out_(out) {}
    void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;
    void WriteInteger(int32_t Value);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }
    // Writes every property Instance defines, then the end marker.
    void WriteProperties(TPersistent& Instance);

private:
    void WriteValue(TValueType t) { out_.push_back(static_cast<uint8_t>(t)); }
    void WritePropName(const std::string& name);
    std::vector<uint8_t>& out_;
};

class TReader : public TFiler {
public:
    TReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void DefineProperty(const std::string& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;
    int32_t ReadInteger();
    void ReadListBegin() { CheckValue(TValueType::vaList); }
    void ReadListEnd() { CheckValue(TValueType::vaNull); }
    // True when the next value is the end of a list (it is not consumed).
    bool EndOfList();
    // Reads properties up to the end marker and hands each to Instance; a name that Instance
    // does not define fails with EReadError.
    void ReadProperties(TPersistent& Instance);
    size_t Position() const { return pos_; }

private:
    uint8_t ReadByte();
    void CheckValue(TValueType expected);
    std::string ReadPropName();
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string current_; // name of the property being read
    bool handled_ = false;
};
