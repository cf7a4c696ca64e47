/*
 * Presents a frame document's names to Qt views without keeping a copy: rowCount and data read the
 * document when asked. Changes arrive through DocumentChanged, which turns document events into
 * row notifications, or into signals where no row is concerned. Insertions and removals are
 * announced before and after they happen, and the views depend on that pairing.
 */
#include "framelist/FrameListModel.h"

#include <algorithm>

#include "display/ListBox.h"

TFrameListModel::TFrameListModel(TFrameDocument& Document, QObject* Parent)
    : QAbstractListModel(Parent), document_(Document) {
    document_.AddObserver(this);
}

TFrameListModel::~TFrameListModel() {
    document_.RemoveObserver(this);
}

int TFrameListModel::rowCount(const QModelIndex& Parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return Parent.isValid() ? 0 : document_.Count();
}

QVariant TFrameListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= document_.Count()) {
        return {};
    }
    const std::string& name = document_.Name(Index.row());
    switch (Role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    case ListTextRole:
        return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
    case DurationRole:
        // None once the window has let its durations go at closing.
        return Index.row() < document_.Durations().Count()
                   ? QVariant(document_.Duration(Index.row()))
                   : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TFrameListModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid()) {
        return Qt::ItemIsDropEnabled; // a drop between the items
    }
    // Rows lack ItemIsDropEnabled, so a drop lands between names and not on one.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

Qt::DropActions TFrameListModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions TFrameListModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

void TFrameListModel::RowsChanged(int First, int Last, const QList<int>& Roles) {
    // With 5 names, a change of durations 3..8 signals rows 3..4; one of 5..8 leaves First above
    // Last and signals nothing.
    Last = std::min(Last, document_.Count() - 1);
    if (First <= Last) {
        emit dataChanged(index(First), index(Last), Roles);
    }
}

void TFrameListModel::DocumentChanged(const TDocumentEvent& Event) {
    switch (Event.Kind) {
    case TDocumentEvent::NamesInserting:
        beginInsertRows({}, Event.First, Event.Last);
        break;
    case TDocumentEvent::NamesInserted:
        endInsertRows();
        break;
    case TDocumentEvent::NamesRemoving:
        beginRemoveRows({}, Event.First, Event.Last);
        break;
    case TDocumentEvent::NamesRemoved:
        endRemoveRows();
        break;
    case TDocumentEvent::NamesChanged:
        // dataChanged keeps selection and persistent indexes on their row numbers; they do not
        // follow a name that a sort moved.
        RowsChanged(Event.First, Event.Last, {Qt::DisplayRole, ListTextRole});
        break;
    case TDocumentEvent::DurationsAdded:
    case TDocumentEvent::DurationsRemoved:
    case TDocumentEvent::DurationsChanged:
        // Durations past the last name belong to no row.
        RowsChanged(Event.First, Event.Last, {DurationRole});
        break;
    case TDocumentEvent::Reset:
        // The document has already changed; the views forget everything at once.
        beginResetModel();
        endResetModel();
        break;
    case TDocumentEvent::HistoryChanged:
        emit HistoryChanged();
        break;
    default:
        // Rate, output, compression and switch changes end here. Only the kind is passed on, so a
        // listener reads the new value from the document.
        emit FieldChanged(Event.Kind);
        break;
    }
}
