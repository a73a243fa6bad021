pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Dashboard

// The bug-report card shown in the alert host; every way out goes through close().
Item {
    id: root
    // Opened, the description has focus: the report starts with typing.
    readonly property Item initialFocusItem: descriptionEditor.editor
    required property BugReportViewModel model
    signal close()

    anchors.fill: parent

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: 600
        height: content.implicitHeight + 32
        radius: 12
        color: "white"
        layer.enabled: true
        layer.effect: DropShadow { color: Qt.rgba(0, 0, 0, 0.33); radius: 10; samples: 21; transparentBorder: true }

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                Text { text: "Report a Bug"; font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.Medium; color: Theme.black }
                Item { Layout.fillWidth: true }
                SimpleScaleButton {
                    objectName: "closeButton"
                    contentItem: Icon { name: "xmark"; size: 12; color: Theme.systemGray }
                    onClicked: root.close()
                }
            }

            ColumnLayout {
                objectName: "form"
                visible: !root.model.showSuccess
                Layout.fillWidth: true
                spacing: 20

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    spacing: 8
                    Text { text: "Severity"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: root.model.severities
                            delegate: SimpleScaleButton {
                                id: option
                                required property string modelData
                                objectName: "severity " + modelData
                                Layout.fillWidth: true
                                contentItem: RowLayout {
                                    spacing: 12
                                    CircleRadioButton {
                                        buttonID: option.modelData
                                        selectedID: root.model.severity
                                        onSelected: id => root.model.severity = id
                                    }
                                    Text { text: option.modelData; font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.black }
                                    Item { Layout.fillWidth: true }
                                }
                                onClicked: root.model.severity = modelData
                            }
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text { text: "Description"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black }
                    FocusableTextEditor {
                        id: descriptionEditor
                        objectName: "description"
                        Layout.fillWidth: true
                        placeholder: "Describe the bug in detail..."
                        editorHeight: 80
                        text: root.model.description
                        onTextChanged: root.model.description = text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text { text: "Steps to Reproduce (Optional)"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black }
                    FocusableTextEditor {
                        objectName: "steps"
                        Layout.fillWidth: true
                        placeholder: "1. Go to...\n2. Click on...\n3. Notice that..."
                        editorHeight: 60
                        text: root.model.steps
                        onTextChanged: root.model.steps = text
                    }
                }
                Text {
                    objectName: "submissionError"
                    visible: root.model.submissionError.length > 0
                    text: root.model.submissionError
                    color: "red"
                    font.family: Theme.fontFamily; font.pixelSize: 11
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    ScaleButton {
                        objectName: "submit"
                        Layout.fillWidth: false
                        Layout.preferredWidth: 120
                        text: "Submit"
                        fixedHeight: 36
                        isLoading: root.model.isSubmitting
                        isDisabled: root.model.isDisabled
                        onClicked: root.model.submitBugReport()
                    }
                }
            }

            ColumnLayout {
                objectName: "success"
                visible: root.model.showSuccess
                Layout.fillWidth: true
                spacing: 20
                CircularProgressView { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 10; percentage: 100 }
                Text { Layout.alignment: Qt.AlignHCenter; text: "Bug Report Submitted"
                       font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.Medium; color: Theme.black }
                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16; Layout.rightMargin: 16
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Thank you for helping us improve the app. We'll review your report as soon as possible!"
                    font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.grey
                }
                ScaleButton {
                    objectName: "closeAfterSuccess"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: false
                    Layout.preferredWidth: 120
                    Layout.bottomMargin: 10
                    text: "Close"
                    fixedHeight: 36
                    onClicked: root.close()
                }
            }
        }
    }
}
