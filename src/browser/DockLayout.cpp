/*
 * Converts the arrangement of tool windows to and from nested comma text: a layout holds lists of
 * name=state entries, and each state is itself a comma text stored as a value. Reading and writing
 * mirror each other level by level, so a key added to a ToText has to be added to the matching
 * FromText as well. TDockLayout::FromString chooses between two formats by the Version entry,
 * while ToString writes only the current one. The older format has readers but no writers.
 */
#include "browser/DockLayout.h"

#include "shared/CommaText.h"

namespace korvane {

namespace {

// Entries before first are skipped, which lets the older host format keep its own settings ahead
// of the forms in the same list.
QList<TNamedFormState> FormsFrom(const TCommaText &list, int first = 0)
{
    QList<TNamedFormState> forms;
    for (int i = first; i < list.Count(); ++i)
        forms.append({list.Name(i), TDockFormState::FromText(list.ValueFromIndex(i))});
    return forms;
}

// The inverse of FormsFrom with first at 0; the list order is the order in which the forms are
// set.
QString FormsText(const QList<TNamedFormState> &forms)
{
    TCommaText list;
    for (const TNamedFormState &form : forms)
        list.SetValue(form.Name, form.State.ToText());
    return list.Text();
}

} // namespace

TDockFormState TDockFormState::FromText(const QString &text)
{
    const TCommaText list = TCommaText::FromText(text);
    TDockFormState state;
    state.Left = list.IntValue(QStringLiteral("Left"), 0);
    state.Top = list.IntValue(QStringLiteral("Top"), 0);
    // The fallbacks repeat the member initialisers of the struct, so a text without sizes gives
    // the same 200 by 200 as a default state. Change both together.
    state.Width = list.IntValue(QStringLiteral("Width"), 200);
    state.Height = list.IntValue(QStringLiteral("Height"), 200);
    state.Visible = list.BoolValue(QStringLiteral("Visible"));
    state.Floating = list.BoolValue(QStringLiteral("Floating"));
    return state;
}

QString TDockFormState::ToText() const
{
    TCommaText list;
    list.SetInt(QStringLiteral("Left"), Left);
    list.SetInt(QStringLiteral("Top"), Top);
    list.SetInt(QStringLiteral("Width"), Width);
    list.SetInt(QStringLiteral("Height"), Height);
    list.SetBool(QStringLiteral("Visible"), Visible);
    list.SetBool(QStringLiteral("Floating"), Floating);
    return list.Text();
}

// Three levels deep: the value of DockedControls is a list of forms, and each form's value is a
// state text that TDockFormState reads.
TDockHostState TDockHostState::FromText(const QString &text)
{
    const TCommaText list = TCommaText::FromText(text);
    TDockHostState state;
    state.DockedControls = FormsFrom(TCommaText::FromText(list.Value(QStringLiteral("DockedControls"))));
    state.ActivePage = list.Value(QStringLiteral("ActivePage"));
    state.Left = list.IntValue(QStringLiteral("Left"), 0);
    state.Top = list.IntValue(QStringLiteral("Top"), 0);
    state.Width = list.IntValue(QStringLiteral("Width"), 200);
    state.Height = list.IntValue(QStringLiteral("Height"), 200);
    state.TabPos = list.IntValue(QStringLiteral("TabPos"), 0);
    state.Visible = list.BoolValue(QStringLiteral("Visible"));
    state.Floating = list.BoolValue(QStringLiteral("Floating"));
    return state;
}

QString TDockHostState::ToText() const
{
    TCommaText list;
    // The pages go in as one value, so their own commas and equals signs depend on TCommaText to
    // keep them apart from this level.
    list.SetValue(QStringLiteral("DockedControls"), FormsText(DockedControls));
    list.SetValue(QStringLiteral("ActivePage"), ActivePage);
    list.SetInt(QStringLiteral("Left"), Left);
    list.SetInt(QStringLiteral("Top"), Top);
    list.SetInt(QStringLiteral("Width"), Width);
    list.SetInt(QStringLiteral("Height"), Height);
    list.SetInt(QStringLiteral("TabPos"), TabPos);
    list.SetBool(QStringLiteral("Visible"), Visible);
    list.SetBool(QStringLiteral("Floating"), Floating);
    return list.Text();
}

QByteArray DockTreeToBytes(const QList<TDockTreeItem> &tree)
{
    // Comma text again, as UTF-8: the tree is only an order and extents.
    TCommaText list;
    for (const TDockTreeItem &item : tree)
        list.Add(item.Name + QLatin1Char('=') + QString::number(item.Extent));
    return list.Text().toUtf8();
}

// Tolerates damaged data entry by entry: "Tools=250" gives extent 250, "Tools=-5" and "Tools=abc"
// keep the control with extent 0, and "=40" is dropped because no control can be found without a
// name. Order is preserved, since it is the order of the controls in the panel.
QList<TDockTreeItem> DockTreeFromBytes(const QByteArray &bytes)
{
    const TCommaText list = TCommaText::FromText(QString::fromUtf8(bytes));
    QList<TDockTreeItem> tree;
    for (int i = 0; i < list.Count(); ++i) {
        TDockTreeItem item{list.Name(i), 0};
        if (item.Name.isEmpty())
            continue;
        if (!TCommaText::ParseInt(list.ValueFromIndex(i), item.Extent) || item.Extent < 0)
            item.Extent = 0;
        tree.append(item);
    }
    return tree;
}

TDockPanelState TDockPanelState::FromText(const QString &text)
{
    const TCommaText list = TCommaText::FromText(text);
    TDockPanelState state;
    const TCommaText clients = TCommaText::FromText(list.Value(QStringLiteral("DockClients")));
    // The client's state is kept as raw text, because this level does not know whether the name
    // belongs to a form or to a tabbed host. Whoever restores the client has to pick the right
    // FromText.
    for (int i = 0; i < clients.Count(); ++i)
        state.DockClients.append({clients.Name(i), clients.ValueFromIndex(i)});
    state.Width = list.IntValue(QStringLiteral("Width"), 200);
    state.Height = list.IntValue(QStringLiteral("Height"), 200);
    state.iWidth = list.IntValue(QStringLiteral("iWidth"), 200);
    // The bytes pass through here unread; DockTreeFromBytes interprets them.
    state.DockingData = HexToBytes(list.Value(QStringLiteral("DockingData")));
    return state;
}

QString TDockPanelState::ToText() const
{
    TCommaText clients;
    for (const TNamedDockState<QString> &client : DockClients)
        clients.SetValue(client.Name, client.State);
    TCommaText list;
    list.SetValue(QStringLiteral("DockClients"), clients.Text());
    list.SetInt(QStringLiteral("Width"), Width);
    list.SetInt(QStringLiteral("Height"), Height);
    list.SetInt(QStringLiteral("iWidth"), iWidth);
    list.SetValue(QStringLiteral("DockingData"), BytesToHex(DockingData));
    return list.Text();
}

// The older text mixes settings and forms in one list: the first three entries are the host's
// settings and the rest are forms.
TOldHostState TOldHostState::FromText(const QString &text)
{
    const TCommaText list = TCommaText::FromText(text);
    TOldHostState state;
    // Three entries or fewer means settings without a form. The state is then returned with
    // Present false and default sizes, even if the text held other sizes.
    if (list.Count() <= 3)
        return state;
    state.Present = true;
    state.Width = list.IntValue(QStringLiteral("Width"), 200);
    state.Height = list.IntValue(QStringLiteral("Height"), 200);
    state.TabIndex = list.IntValue(QStringLiteral("TabIndex"), -1);
    // Forms are taken by position, settings by name, so this depends on the settings filling the
    // places 0 to 2.
    state.Forms = FormsFrom(list, 3);
    return state;
}

// Fills one of two separate groups of fields and leaves the other at its defaults. Callers look at
// OldForm to know which group to use.
TDockLayout TDockLayout::FromString(const QString &text)
{
    const TCommaText list = TCommaText::FromText(text);
    TDockLayout layout;
    if (list.Value(QStringLiteral("Version")).toUpper() != QLatin1String("1")) {
        layout.OldForm = true;
        // The main window's entry, matched without regard to case, is left out, so Floating lists
        // only the tool windows.
        for (const TNamedFormState &form : FormsFrom(TCommaText::FromText(list.Value(QStringLiteral("Floating")))))
            if (form.Name.compare(QLatin1String("MainForm"), Qt::CaseInsensitive) != 0)
                layout.Floating.append(form);
        layout.pcLeft = TOldHostState::FromText(list.Value(QStringLiteral("pcLeft")));
        layout.pcTop = TOldHostState::FromText(list.Value(QStringLiteral("pcTop")));
        layout.pcRight = TOldHostState::FromText(list.Value(QStringLiteral("pcRight")));
        layout.pcBottom = TOldHostState::FromText(list.Value(QStringLiteral("pcBottom")));
        // Returning here keeps the current keys from being read out of an older text.
        return layout;
    }
    layout.FloatingDockForms = FormsFrom(TCommaText::FromText(list.Value(QStringLiteral("FloatingDockForms"))));
    const TCommaText hosts = TCommaText::FromText(list.Value(QStringLiteral("PageControlHosts")));
    for (int i = 0; i < hosts.Count(); ++i)
        layout.PageControlHosts.append({hosts.Name(i), TDockHostState::FromText(hosts.ValueFromIndex(i))});
    const TCommaText panels = TCommaText::FromText(list.Value(QStringLiteral("DockPanels")));
    for (int i = 0; i < panels.Count(); ++i)
        layout.DockPanels.append({panels.Name(i), TDockPanelState::FromText(panels.ValueFromIndex(i))});
    return layout;
}

// Floating, the four pc hosts and OldForm are not written. A layout read from the older format has
// to be carried over into the version 1 fields first, or its arrangement is absent from the
// result.
QString TDockLayout::ToString() const
{
    TCommaText hosts;
    for (const auto &host : PageControlHosts)
        hosts.SetValue(host.Name, host.State.ToText());
    TCommaText panels;
    for (const auto &panel : DockPanels)
        panels.SetValue(panel.Name, panel.State.ToText());
    TCommaText list;
    list.SetValue(QStringLiteral("FloatingDockForms"), FormsText(FloatingDockForms));
    list.SetValue(QStringLiteral("PageControlHosts"), hosts.Text());
    list.SetValue(QStringLiteral("DockPanels"), panels.Text());
    // FromString recognises the current format by this entry alone; without it the text would be
    // read as the older one.
    list.SetValue(QStringLiteral("Version"), QStringLiteral("1"));
    return list.Text();
}

} // namespace korvane
