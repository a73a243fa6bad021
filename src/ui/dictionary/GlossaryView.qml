pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dictionary

// The "Custom Dictionary" page: add terms, search and filter by tab, edit and delete.
Item {
    id: root
    required property GlossaryViewModel model
    property bool dataLoaded: false
    property bool animationStarted: false
    // The teams web dashboard, a build constant.
    property string teamsDashboard: "https://tarrow.app/dashboard/shared-dictionary"

    Component.onCompleted: {
        root.dataLoaded = true
        entrance.restart()
        root.model.pageShown()
    }
    Timer { id: entrance; interval: 100; onTriggered: root.animationStarted = true }
    Connections {
        target: root.model
        function onSelectedTabChanged() { root.animationStarted = false; entrance.restart() }
    }
    TapHandler { onTapped: search.focus = false }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24; anchors.rightMargin: 24; anchors.topMargin: 16
        spacing: 32

        Header {
            Layout.fillWidth: true
            title: "Custom Dictionary"
            description: "Tarrow uses your dictionary to better understand your voice.\nYou can manually add words that Tarrow may not recognize easily like names or slang"
            statName: "Added Words"
            statValue: root.model.personalCount
            statIcon: "bookmark"
            activeStat: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16
            ColumnLayout {
                spacing: 8
                Text { objectName: "addTermsTitle"; text: "Add New Terms"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
                RowLayout {
                    spacing: 8
                    Text { text: "Add Replacement"; font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.black }
                    CustomToggle {
                        objectName: "replacementToggle"
                        isOn: root.model.isReplacementEnabled
                        onToggled: on => root.model.isReplacementEnabled = on
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                RowLayout {
                    Layout.maximumWidth: 480
                    Layout.fillWidth: true
                    spacing: 8
                    CapsuleField {
                        id: termField
                        objectName: "termField"
                        Layout.fillWidth: true
                        placeholderText: root.model.isReplacementEnabled ? "Original..." : "Term..."
                        text: root.model.newTerm
                        onTextEdited: root.model.newTerm = text
                        onAccepted: root.model.addTerm()
                    }
                    Icon { visible: root.model.isReplacementEnabled; name: "arrow.right"; size: 16; color: Theme.grey; Layout.preferredWidth: 24 }
                    CapsuleField {
                        objectName: "replacementField"
                        visible: root.model.isReplacementEnabled
                        Layout.fillWidth: true
                        placeholderText: "Replacement..."
                        text: root.model.newReplacementTerm
                        onTextEdited: root.model.newReplacementTerm = text
                        onAccepted: root.model.addTerm()
                    }
                    ScaleButton {
                        objectName: "addButton"
                        Layout.fillWidth: false
                        Layout.maximumWidth: 80
                        text: "+ Add"
                        // As tall as the term field beside it.
                        fixedHeight: termField.implicitHeight
                        cornerRadius: fixedHeight / 2
                        onClicked: root.model.addTerm()
                    }
                }
                Text {
                    objectName: "errorLine"
                    visible: root.model.showDuplicateError
                    Layout.leftMargin: 16
                    text: root.model.errorMessage
                    textFormat: Text.PlainText
                    color: "red"
                    font.family: Theme.fontFamily; font.pixelSize: 12
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    // Takes the width the search box leaves, so the box ends at the list's edge (a
                    // layout whose children all keep their width cannot grow past its own).
                    Text { Layout.fillWidth: true; text: "Dictionary Terms"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
                    RowLayout {
                        spacing: 4
                        Text { objectName: "termCount"; text: root.model.filteredItems.length + (root.model.filteredItems.length === 1 ? " term" : " terms")
                               font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.black; opacity: 0.6 }
                        Text {
                            text: "(To add team terms, go to our [teams dashboard](" + root.teamsDashboard + "))"
                            textFormat: Text.MarkdownText
                            font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.black; opacity: 0.6
                            linkColor: Theme.primary
                            onLinkActivated: link => Qt.openUrlExternally(link)
                        }
                    }
                }
                Rectangle {
                    objectName: "searchBox"
                    Layout.preferredWidth: 264
                    Layout.preferredHeight: 36
                    radius: 18
                    color: Theme.lightGrey
                    TapHandler { onTapped: search.forceActiveFocus() }
                    FocusRing { focusItem: search; cornerRadius: 18 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12; anchors.rightMargin: 12
                        Icon { name: "magnifyingglass"; size: 12; color: Theme.grey }
                        TextField {
                            id: search
                            objectName: "searchField"
                            Layout.fillWidth: true
                            placeholderText: "Search terms..."
                            background: null
                            font.family: Theme.fontFamily
                            text: root.model.searchText
                            onTextEdited: root.model.searchText = text
                        }
                        SimpleScaleButton {
                            objectName: "clearSearch"
                            visible: root.model.searchText.length > 0
                            contentItem: Icon { name: "xmark.circle.fill"; size: 12; color: Theme.grey }
                            onClicked: { root.model.searchText = ""; search.focus = false }
                        }
                    }
                }
            }

            TabSwitcher {
                Layout.fillWidth: true
                options: root.model.tabs
                selection: root.model.selectedTab
                onSelected: title => root.model.selectedTab = title
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 1
                RowLayout {
                    objectName: "listHeader"
                    Layout.fillWidth: true
                    Text { text: "Terms"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black; opacity: 0.6 }
                    Item { Layout.fillWidth: true }
                    SimpleScaleButton {
                        objectName: "refreshTeam"
                        Layout.rightMargin: 8
                        ToolTip.visible: hovered
                        ToolTip.text: "Refresh Team Glossary"
                        contentItem: RowLayout {
                            spacing: 4
                            opacity: 0.6
                            Icon { name: "arrow.clockwise"; size: 12 }
                            Text { text: "Refresh Team Terms"; font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.black }
                        }
                        onClicked: root.model.refreshTeam()
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Spinner { visible: !root.dataLoaded; anchors.horizontalCenter: parent.horizontalCenter; y: 24; scale: 0.5 }
                    Text {
                        objectName: "noTerms"
                        visible: root.dataLoaded && root.model.filteredItems.length === 0
                        anchors.horizontalCenter: parent.horizontalCenter; y: 24
                        text: "No terms found"
                        font.family: Theme.fontFamily; font.pixelSize: 14; color: Theme.grey
                    }
                    ListView {
                        objectName: "termList"
                        anchors.fill: parent
                        visible: root.dataLoaded && count > 0
                        clip: true
                        model: root.model.filteredItems
                        delegate: Item {
                            id: row
                            required property var modelData
                            required property int index
                            readonly property bool editing: root.model.editingItemID === modelData.id
                            width: ListView.view.width
                            implicitHeight: row.editing ? editRow.implicitHeight : termRow.implicitHeight
                            opacity: root.animationStarted ? 1 : 0
                            Behavior on opacity { SequentialAnimation {
                                PauseAnimation { duration: root.animationStarted ? row.index * 50 : 0 }
                                NumberAnimation { duration: 300 } } }
                            DictionaryTerm {
                                id: termRow
                                visible: !row.editing
                                width: parent.width
                                term: row.modelData.term
                                replacementTerm: row.modelData.replacementTerm ?? ""
                                hasReplacement: row.modelData.replacementTerm !== undefined && row.modelData.replacementTerm !== null
                                isReplacement: row.modelData.isReplacement
                                isTeam: row.modelData.isTeam
                                onEdit: root.model.startEditingId(row.modelData.id)
                                onRemove: root.model.deleteTerm(row.modelData.id)
                            }
                            EditingDictionaryTerm {
                                id: editRow
                                visible: row.editing
                                width: parent.width
                                editText: root.model.editTerm
                                editReplacementText: root.model.editReplacementTerm
                                isReplacement: row.modelData.isReplacement
                                onEditTextEdited: t => root.model.editTerm = t
                                onEditReplacementTextEdited: t => root.model.editReplacementTerm = t
                                onSave: root.model.saveEdit()
                                onCancel: root.model.editingItemID = ""
                            }
                            HorizontalDivider {
                                visible: row.index < row.ListView.view.count - 1
                                anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                            }
                        }
                    }
                }
            }
        }
    }

    component CapsuleField: TextField {
        leftPadding: 16; rightPadding: 16; topPadding: 12; bottomPadding: 12
        font.family: Theme.fontFamily
        color: Theme.black
        selectionColor: Theme.primary
        background: Rectangle { radius: height / 2; color: Theme.lightGrey }
        FocusRing { cornerRadius: parent.height / 2 }
    }
}
