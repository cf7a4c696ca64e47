/*
 * Checks the byte form in which an integer list is stored and read back. Small helpers build
 * streams from parts, and the tests compare these with what the list writes or feed them to it. A
 * stream is a run of properties, each a name and a tagged value, closed by a zero byte. The range
 * comes before the values, so it already applies while they are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "framelist/IntList.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Store(TIntegerList& l) {
    Bytes out;
    TWriter w(out);
    w.WriteProperties(l);
    return out;
}

void Load(TIntegerList& l, const Bytes& in) {
    TReader r(in.data(), in.size());
    r.ReadProperties(l);
}

// One length byte, then the characters: Max becomes 03 4D 61 78 in hex. The length has to fit in
// that one byte.
Bytes Name(const std::string& s) {
    const std::string prefixed = std::string(1, static_cast<char>(s.size())) + s;
    return Bytes(prefixed.begin(), prefixed.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(IntegerListStream, EmptyListWithoutRangeStoresNoProperty) {
    TIntegerList l;
    EXPECT_EQ(Store(l), Bytes{0});
}

// 1000000 is 0F4240 in hex, stored low byte first after the tag 4, while 5 fits the one-byte form
// with tag 2. Tag 1 opens the list and 0 closes it; the last 0 ends the properties. Min is still 0
// and is not written.
TEST(IntegerListStream, ExampleBytes) {
    TIntegerList l;
    l.Max = 1000000;
    l.Add(5);
    l.Add(1000000);
    const Bytes expect = Cat({Name("Max"),
                              {4, 0x40, 0x42, 0x0F, 0x00},
                              Name("Integers"),
                              {1, 2, 5, 4, 0x40, 0x42, 0x0F, 0x00, 0},
                              {0}});
    EXPECT_EQ(Store(l), expect);
}

TEST(IntegerListStream, IntegersUseTheSmallestForm) {
    struct Case {
        int32_t v;
        Bytes bytes;
    };
    // The values sit on both sides of each size limit: 127 fits one signed byte, 128 needs two and
    // 32768 needs four.
    const Case cases[] = {
        {0, {2, 0}},
        {-128, {2, 0x80}},
        {127, {2, 0x7F}},
        {128, {3, 0x80, 0x00}},
        {-129, {3, 0x7F, 0xFF}},
        {32767, {3, 0xFF, 0x7F}},
        {-32768, {3, 0x00, 0x80}},
        {32768, {4, 0x00, 0x80, 0x00, 0x00}},
        {INT32_MIN, {4, 0x00, 0x00, 0x00, 0x80}},
        {-1, {2, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes out;
        TWriter w(out);
        w.WriteInteger(c.v);
        EXPECT_EQ(out, c.bytes) << c.v;
        TReader r(out.data(), out.size());
        EXPECT_EQ(r.ReadInteger(), c.v);
    }
}

TEST(IntegerListStream, ReadingAcceptsAnyIntegerForm) {
    // 5 as a 4-byte integer, -2 as a 2-byte one.
    const Bytes in = Cat({Name("Integers"), {1, 4, 5, 0, 0, 0, 3, 0xFE, 0xFF, 0}, {0}});
    TIntegerList l;
    Load(l, in);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l[0], 5);
    EXPECT_EQ(l[1], -2);
}

TEST(IntegerListStream, RoundTripKeepsRangeAndValues) {
    TIntegerList a;
    a.Min = -40000;
    a.Max = 2000000000;
    for (int32_t v : {-40000, -1, 0, 127, 128, 70000, 2000000000}) {
        a.Add(v);
    }
    const Bytes stored = Store(a);
    TIntegerList b;
    b.Add(99); // replaced, not appended to
    Load(b, stored);
    EXPECT_EQ(b.Min, a.Min);
    EXPECT_EQ(b.Max, a.Max);
    ASSERT_EQ(b.Count(), a.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(b[i], a[i]);
    }
    // Storing the copy again must give the same bytes, which also covers the form chosen for each
    // number.
    EXPECT_EQ(Store(b), stored);
}

TEST(IntegerListStream, ReadErrors) {
    struct Case {
        const char* what;
        Bytes in;
    };
    // In the cases cut short, tag 4 needs four bytes and gets two, and the name of length 9 gets
    // two characters.
    const Case cases[] = {
        {"list does not start", Cat({Name("Integers"), {2, 5, 0}, {0}})},
        {"string where an integer belongs", Cat({Name("Integers"), {1, 6, 1, 'x', 0}, {0}})},
        {"list does not end", Cat({Name("Integers"), {1, 2, 5}})},
        {"Min of another kind", Cat({Name("Min"), {1, 0}, {0}})},
        {"integer cut short", Cat({Name("Max"), {4, 1, 2}})},
        {"unknown property", Cat({Name("Colour"), {2, 1}, {0}})},
        {"name cut short", Bytes{9, 'I', 'n'}},
        {"no end of properties", Cat({Name("Min"), {2, 1}})},
        {"empty stream", Bytes{}},
    };
    for (const Case& c : cases) {
        TIntegerList l;
        EXPECT_THROW(Load(l, c.in), EReadError) << c.what;
    }
}

TEST(IntegerListStream, OutOfRangeValueFailsAfterTheValuesBefore) {
    // Min 1, Max 10, then values 3, 4, 11, 5.
    const Bytes in = Cat({Name("Min"),
                          {2, 1},
                          Name("Max"),
                          {2, 10},
                          Name("Integers"),
                          {1, 2, 3, 2, 4, 2, 11, 2, 5, 0},
                          {0}});
    TIntegerList l;
    // This value is gone after the load although the load fails: the old contents are dropped
    // first, 3 and 4 are added, 11 raises the error and 5 is never added.
    l.Add(42);
    try {
        Load(l, in);
        FAIL();
    } catch (const EOutOfRange& e) {
        EXPECT_EQ(e.Message(), "Value must be within 1..10");
    }
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l[0], 3);
    EXPECT_EQ(l[1], 4);
}

} // namespace
