// The undo stack of a graph window over its scratch file: snapshots come
// back byte for byte in the reverse order, dropped snapshots leave the
// chain as it was and give their space back, and a file that fails or
// holds damaged bytes turns undo off instead of restoring a torn record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/temp_paths.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_undo.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace {

// A record whose bytes depend on the seed everywhere, so that a snapshot
// put back at the wrong place or half read cannot pass for it.
GraphRecord Patterned(uint32_t seed)
{
    GraphRecord record{};
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < kGraphRecordBytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Mostly zeros, as real records are, with runs of varied bytes.
        record.bytes[i] = (i % 97) < 20 ? static_cast<uint8_t>(x) : 0;
    }
    return record;
}

class GraphUndo : public testing::Test {
protected:
    void SetUp() override
    {
        stack_ = CreateGraphUndoStack();
        ASSERT_NE(stack_, nullptr);
    }
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_READFILE, 0);
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        FreeGraphUndoStack(stack_);
        EXPECT_EQ(stack_, nullptr);
    }
    GraphUndoStack* stack_ = nullptr;
};

// The names in the work folder, where scratch files are made.
std::set<std::string> WorkFolderNames()
{
    WCHAR folder[kNameCapacity] = {};
    GetTempFolder(WideSpan(folder));
    // The layer's paths end their folders with a backslash.
    std::string path;
    for (const char16_t* c = folder; *c; ++c) path += *c == u'\\' ? '/' : static_cast<char>(*c);
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.insert(entry.path().filename().string());
    EXPECT_FALSE(error) << path << ": " << error.message();
    return names;
}

// The snapshots live in a file nobody can open by a name: none appears in
// the work folder while the stack holds them, and none is left after.
TEST_F(GraphUndo, TheSnapshotsFileHasNoNameInTheWorkFolder)
{
    const std::set<std::string> before = WorkFolderNames();
    GraphUndoStack* stack = CreateGraphUndoStack();
    ASSERT_NE(stack, nullptr);
    const GraphRecord a = Patterned(3);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(PushGraphUndo(stack, kUndoWholeRecord, nullptr, &a));
    EXPECT_EQ(WorkFolderNames(), before);
    FreeGraphUndoStack(stack);
    EXPECT_EQ(WorkFolderNames(), before);
}

TEST_F(GraphUndo, FiftySnapshotsComeBackByteEqualInReverseOrder)
{
    std::vector<GraphRecord> pushed;
    for (uint32_t i = 0; i < 50; ++i) {
        pushed.push_back(Patterned(i));
        ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &pushed.back()));
    }
    for (int i = 49; i >= 0; --i) {
        ASSERT_TRUE(CanUndoGraph(stack_));
        GraphRecord restored{};
        ASSERT_TRUE(PopGraphUndo(stack_, &restored)) << "snapshot " << i;
        EXPECT_EQ(std::memcmp(restored.bytes, pushed[i].bytes, kGraphRecordBytes), 0) << "snapshot " << i;
    }
    GraphRecord untouched = Patterned(99);
    GraphRecord target = untouched;
    EXPECT_FALSE(CanUndoGraph(stack_));
    EXPECT_FALSE(PopGraphUndo(stack_, &target));
    EXPECT_EQ(std::memcmp(target.bytes, untouched.bytes, kGraphRecordBytes), 0);
}

TEST_F(GraphUndo, PushesAfterAPopAndADropReuseTheirSpaceAndKeepTheChain)
{
    const GraphRecord a = Patterned(1), b = Patterned(2), c = Patterned(3);
    ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &a));
    ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &b));
    const uint32_t size = GetDiskFileSize(stack_->file);
    DropGraphUndoSnapshot(stack_);
    ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &b));
    EXPECT_EQ(GetDiskFileSize(stack_->file), size) << "the dropped snapshot's space is reused";
    GraphRecord out{};
    ASSERT_TRUE(PopGraphUndo(stack_, &out));
    ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &c));
    ASSERT_TRUE(PopGraphUndo(stack_, &out));
    EXPECT_EQ(std::memcmp(out.bytes, c.bytes, kGraphRecordBytes), 0);
    ASSERT_TRUE(PopGraphUndo(stack_, &out));
    EXPECT_EQ(std::memcmp(out.bytes, a.bytes, kGraphRecordBytes), 0);
    EXPECT_FALSE(PopGraphUndo(stack_, &out));
}

TEST_F(GraphUndo, NoStackOrNoRecordPushesNothing)
{
    const GraphRecord a = Patterned(1);
    EXPECT_FALSE(PushGraphUndo(nullptr, kUndoWholeRecord, nullptr, &a));
    EXPECT_FALSE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, nullptr));
    EXPECT_FALSE(PushGraphUndo(stack_, kUndoObjectChanged, nullptr, &a));
    EXPECT_FALSE(PushGraphUndo(stack_, 7, nullptr, &a));
    EXPECT_FALSE(CanUndoGraph(stack_));
    EXPECT_FALSE(CanUndoGraph(nullptr));
    GraphRecord out{};
    EXPECT_FALSE(PopGraphUndo(nullptr, &out));
}

TEST_F(GraphUndo, ObjectSnapshotsWithoutTheGraphObjectsAreSkipped)
{
    const GraphRecord a = Patterned(1);
    uint8_t object[kGraphObjectRecordBytes] = {1, 2, 3};
    ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &a));
    ASSERT_TRUE(PushGraphUndo(stack_, kUndoObjectCreated, object, nullptr));
    GraphRecord out{};
    EXPECT_FALSE(PopGraphUndo(stack_, &out)) << "nobody took the object snapshot";
    ASSERT_TRUE(PopGraphUndo(stack_, &out)) << "the top moved back past it";
    EXPECT_EQ(std::memcmp(out.bytes, a.bytes, kGraphRecordBytes), 0);
}

// Each fault of the file turns undo off: the record is left as it was,
// nothing more is offered or taken, and the window is told once.
struct FaultCase {
    const char* name;
    UINT call;
    bool duringPop;
};

TEST_F(GraphUndo, AFailedReadOrWriteTurnsUndoOffAndLeavesTheRecord)
{
    const FaultCase cases[] = {
        {"a failed write", QV_FAULT_WRITEFILE, false},
        {"a failed read", QV_FAULT_READFILE, true},
    };
    for (const FaultCase& c : cases) {
        FreeGraphUndoStack(stack_);
        stack_ = CreateGraphUndoStack();
        ASSERT_NE(stack_, nullptr);
        const GraphRecord a = Patterned(1), b = Patterned(2);
        ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &a));
        if (!c.duringPop) {
            QvFailFileCall(c.call, 1);
            EXPECT_FALSE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &b)) << c.name;
        } else {
            QvFailFileCall(c.call, 1);
            GraphRecord out = b;
            EXPECT_FALSE(PopGraphUndo(stack_, &out)) << c.name;
            EXPECT_EQ(std::memcmp(out.bytes, b.bytes, kGraphRecordBytes), 0) << c.name;
        }
        QvFailFileCall(c.call, 0);
        EXPECT_FALSE(CanUndoGraph(stack_)) << c.name;
        EXPECT_FALSE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &b)) << c.name;
        EXPECT_TRUE(TakeGraphUndoFailureNotice(stack_)) << c.name;
        EXPECT_FALSE(TakeGraphUndoFailureNotice(stack_)) << c.name << ": told once";
    }
}

// Damage written into the file where the snapshot lies.
struct Damage {
    const char* name;
    uint32_t offset;
    std::vector<uint8_t> bytes;
    bool truncate;
};

TEST_F(GraphUndo, ATruncatedOrDamagedFileNeverRestoresATornRecord)
{
    const Damage damages[] = {
        {"cut inside the data", 30, {}, true},
        {"cut inside the header", 6, {}, true},
        {"a length beyond the buffer", 8, {0xFF, 0xFF, 0x00, 0x00}, false},
        {"an unknown kind", 4, {9, 0, 0, 0}, false},
        {"a link forward", 0, {0x00, 0x10, 0x00, 0x00}, false},
        {"damaged compressed bytes", 14, {0xDE, 0xAD, 0xBE, 0xEF, 0x55, 0xAA}, false},
    };
    for (const Damage& d : damages) {
        FreeGraphUndoStack(stack_);
        stack_ = CreateGraphUndoStack();
        ASSERT_NE(stack_, nullptr);
        const GraphRecord a = Patterned(5);
        ASSERT_TRUE(PushGraphUndo(stack_, kUndoWholeRecord, nullptr, &a));
        if (d.truncate) {
            SeekDiskFile(stack_->file, static_cast<int32_t>(d.offset), 0);
            ASSERT_TRUE(SetEndOfFile(GetFileOsHandle(stack_->file))) << d.name;
        } else {
            SeekDiskFile(stack_->file, static_cast<int32_t>(d.offset), 0);
            ASSERT_EQ(WriteFileBytes(stack_->file, d.bytes.data(), static_cast<uint32_t>(d.bytes.size())),
                      d.bytes.size());
        }
        GraphRecord out = Patterned(6);
        const GraphRecord before = out;
        EXPECT_FALSE(PopGraphUndo(stack_, &out)) << d.name;
        EXPECT_EQ(std::memcmp(out.bytes, before.bytes, kGraphRecordBytes), 0) << d.name;
        EXPECT_FALSE(CanUndoGraph(stack_)) << d.name;
    }
}

} // namespace
