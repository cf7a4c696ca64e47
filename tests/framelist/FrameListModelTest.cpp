// The frame document as a Qt list model: each edit, its Undo and Redo reach the views as
// exactly the rows that changed, checked by Qt's own model tester, and the names come back as
// their exact bytes.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "DocumentSupport.h"
#include "display/ListBox.h"
#include "framelist/FrameListModel.h"

namespace {

// What the views were told, in order: "+2..4" rows inserted, "-1..1" removed, "~0..3" data
// changed (with "d" when only the durations), "reset".
class TModelLog : public QObject {
public:
    explicit TModelLog(QAbstractItemModel& m) {
        connect(&m, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int f, int l) { Log.push_back("+" + Range(f, l)); });
        connect(&m, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int f, int l) { Log.push_back("-" + Range(f, l)); });
        connect(&m, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                    const bool durations = roles == QList<int>{TFrameListModel::DurationRole};
                    Log.push_back("~" + Range(a.row(), b.row()) + (durations ? "d" : ""));
                });
        connect(&m, &QAbstractItemModel::modelReset, this, [this] { Log.push_back("reset"); });
    }
    static std::string Range(int f, int l) { return std::to_string(f) + ".." + std::to_string(l); }
    std::vector<std::string> Take() { return std::exchange(Log, {}); }
    std::vector<std::string> Log;
};

using TLog = std::vector<std::string>;

class FrameListModelTest : public testing::Test {
protected:
    FrameListModelTest() {
        Seed(doc, {{"A", "B", "C", "D", "E"}, {1, 2, 3, 4, 5, 6}});
        log.Take();
    }
    std::vector<std::string> ModelNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < model.rowCount(); ++i) {
            names.push_back(model.index(i).data(ListTextRole).toByteArray().toStdString());
        }
        return names;
    }

    TFrameDocument doc;
    TFrameListModel model{doc};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    TModelLog log{model};
};

struct TModelCase {
    const char* Name;
    std::function<void(TFrameDocument&)> Edit;
    TLog Done;
    TLog Undone;
};

void PrintTo(const TModelCase& c, std::ostream* os) {
    *os << c.Name;
}

class FrameListModelEditTest : public FrameListModelTest,
                               public testing::WithParamInterface<TModelCase> {};

TEST_P(FrameListModelEditTest, ViewsAreToldTheRowsThatChange) {
    const TModelCase& c = GetParam();
    const TDocState before = StateOf(doc);
    c.Edit(doc);
    const TDocState after = StateOf(doc);
    EXPECT_EQ(log.Take(), c.Done);
    EXPECT_EQ(ModelNames(), doc.Names());
    doc.Undo();
    EXPECT_EQ(log.Take(), c.Undone);
    EXPECT_EQ(StateOf(doc), before);
    EXPECT_EQ(ModelNames(), doc.Names());
    doc.Redo();
    EXPECT_EQ(log.Take(), c.Done);
    EXPECT_EQ(StateOf(doc), after);
    EXPECT_EQ(ModelNames(), doc.Names());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FrameListModelEditTest,
    testing::Values(
        // Appended names take the leftover at their position, then new durations follow.
        TModelCase{"Append",
                   [](TFrameDocument& d) {
                       d.Append({"F", "G"}, "Paste");
                   },
                   {"+5..6", "~6..6d"},
                   {"~6..6d", "-5..6"}},
        TModelCase{
            "Insert", [](TFrameDocument& d) { d.Insert(1, {"X"}, "Paste"); }, {"+1..1"}, {"-1..1"}},
        // Runs go from the highest, so each range is still right when it is told.
        TModelCase{"RemoveRuns",
                   [](TFrameDocument& d) {
                       d.Remove({0, 1, 3}, "Cut");
                   },
                   {"-3..3", "-0..1"},
                   {"+0..1", "+3..3"}},
        TModelCase{"Move",
                   [](TFrameDocument& d) { d.Move({4}, 0); },
                   {"~0..4", "~0..4d"},
                   {"~0..4", "~0..4d"}},
        TModelCase{
            "Duration", [](TFrameDocument& d) { d.SetDuration(2, 9); }, {"~2..2d"}, {"~2..2d"}},
        // A leftover past the last name belongs to no row: the views hear nothing of it.
        TModelCase{"Leftover", [](TFrameDocument& d) { d.SetDuration(5, 9); }, {}, {}},
        // The durations go first, while their rows are still there.
        TModelCase{"Clear",
                   [](TFrameDocument& d) { d.Clear(); },
                   {"~0..4d", "-0..4"},
                   {"+0..4", "~0..4d"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FrameListModelTest, ALoadResetsTheViewsAndNamesKeepTheirBytes) {
    TProject p;
    const std::string odd = "/tmp/caf\xE9.bmp"; // Latin-1, not valid UTF-8
    p.Frames = {{odd, 2}, {"b.bmp", 3}};
    doc.Load(p);
    EXPECT_EQ(log.Take(), TLog{"reset"});
    EXPECT_EQ(ModelNames(), (std::vector<std::string>{odd, "b.bmp"}));
    EXPECT_EQ(model.index(1).data(TFrameListModel::DurationRole).toInt(), 3);
    EXPECT_EQ(model.index(1).data().toString(), QString("b.bmp"));
}

TEST_F(FrameListModelTest, HistoryAndFieldsAreSignalsOfTheirOwn) {
    QSignalSpy history(&model, &TFrameListModel::HistoryChanged);
    QSignalSpy fields(&model, &TFrameListModel::FieldChanged);
    doc.Remove({0}, "Delete");
    EXPECT_EQ(history.count(), 1);
    doc.SetRate(25);
    doc.SetOutputFile("/tmp/out.avi");
    EXPECT_EQ(fields.count(), 2);
    EXPECT_EQ(history.count(), 1) << "fields stay out of the window's history";
    EXPECT_EQ(log.Take(), TLog{"-0..0"});
}

// A list box shows the model: each name arrives measured once, and leaves with its height.
TEST_F(FrameListModelTest, AListBoxMeasuresEachArrivingName) {
    TListBox list;
    int measured = 0;
    list.OnMeasureItem = [&](QObject*, int, int& height) {
        ++measured;
        height = 20 + measured;
    };
    list.SetItems(&model);
    EXPECT_EQ(measured, 5);
    doc.Insert(1, {"X", "Y"}, "Paste");
    EXPECT_EQ(measured, 7);
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.Item(1), "X");
    EXPECT_EQ(list.ItemHeight(1), 26);
    EXPECT_EQ(list.ItemHeight(3), 22); // B, measured second at the start
    doc.Remove({1}, "Delete");
    EXPECT_EQ(list.ItemHeight(1), 27);
    doc.SortNames();
    EXPECT_EQ(measured, 7) << "other names in the same rows are not measured again";
}

} // namespace
