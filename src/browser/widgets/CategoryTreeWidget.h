#pragma once

#include <QTreeWidget>

#include <functional>

namespace korvane {

// The tree control of the category frame ("VST"): a tree widget whose drag
// and drop the frame decides. The frame sets the hooks; a hook that is not
// set leaves the control's own behaviour.
class TCategoryTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TCategoryTreeWidget(QWidget *parent = nullptr);

    // What a drag of the items carries; null refuses the drag.
    std::function<QMimeData *(const QList<QTreeWidgetItem *> &)> RenderData;
    // Accepts or ignores the drag over the item under its position.
    std::function<void(QDragMoveEvent *, QTreeWidgetItem *)> DragOver;
    std::function<void(QDropEvent *, QTreeWidgetItem *)> DragDrop;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace korvane
