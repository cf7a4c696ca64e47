// TFrameListModel: a frame document's names as a Qt list model, for the list box that shows
// them. It tells its views exactly the rows the document says changed; the names' text is
// Qt::DisplayRole, their exact bytes ListTextRole, each frame's duration DurationRole.
#pragma once

#include <QAbstractListModel>

#include "framelist/FrameDocument.h"

class TFrameListModel : public QAbstractListModel, private TDocumentObserver {
    Q_OBJECT

public:
    static constexpr int DurationRole = Qt::UserRole + 2;

    // Observes Document, which must outlive the model.
    explicit TFrameListModel(TFrameDocument& Document, QObject* Parent = nullptr);
    ~TFrameListModel() override;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // Rows are dragged within their own list, which moves them through the document.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

signals:
    // The document's history, saved state or one of its fields changed.
    void HistoryChanged();
    void FieldChanged(TDocumentEvent::TKind Kind);

private:
    void DocumentChanged(const TDocumentEvent& Event) override;
    void RowsChanged(int First, int Last, const QList<int>& Roles);

    TFrameDocument& document_;
};
