pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tarrow.Settings
import Tarrow.Components

// The referrals page: the link to copy, an e-mail invitation, the auto-signature switch and the
// people referred so far.
Item {
    id: root
    required property ReferralsViewModel viewModel
    property bool dataLoaded: false
    property bool animationStarted: false

    implicitWidth: 900
    implicitHeight: 640

    Component.onCompleted: viewModel.startFetchReferrals()
    Connections {
        target: root.viewModel
        function onFetchFinished() {
            if (root.dataLoaded) return
            root.dataLoaded = true
            entrance.start()
        }
    }
    Timer {
        id: entrance
        interval: 100
        onTriggered: root.animationStarted = true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        spacing: 32

        PageHeader { title: "Share the Magic of Tarrow Rozaz" }

        RowLayout {
            Layout.fillWidth: true
            // Sharing card
            Item {
                implicitWidth: sharing.implicitWidth + 32
                implicitHeight: sharing.implicitHeight + 32
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.color: Theme.divider
                    border.width: 1
                }
                ColumnLayout {
                    id: sharing
                    x: 16
                    y: 16
                    spacing: 16
                    ColumnLayout {
                        spacing: 8
                        Text {
                            text: "Copy your referral link:"
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: Theme.black
                        }
                        SimpleScaleButton {
                            objectName: "copyLink"
                            leftPadding: 16
                            rightPadding: 8
                            topPadding: 8
                            bottomPadding: 8
                            onClicked: root.viewModel.copyToClipboard(root.viewModel.urlReferralCode)
                            background: Rectangle { radius: height / 2; color: Theme.lightGrey }
                            contentItem: RowLayout {
                                spacing: 8
                                Text {
                                    text: root.viewModel.urlReferralCode
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 14
                                    color: Theme.black
                                }
                                SymbolImage { name: "doc.on.doc"; size: 14; color: Theme.black }
                            }
                        }
                    }
                    ColumnLayout {
                        spacing: 8
                        Text {
                            text: "Or send an invite"
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: Theme.black
                        }
                        RowLayout {
                            spacing: 8
                            TextField {
                                id: inviteField
                                objectName: "inviteField"
                                Layout.preferredWidth: 260
                                placeholderText: "Enter email address"
                                text: root.viewModel.inviteEmail
                                onTextEdited: root.viewModel.inviteEmail = text
                                // Return sends, as the button beside it does.
                                onAccepted: root.viewModel.sendInvite()
                                enabled: !root.viewModel.isSendingInvite
                                leftPadding: 16
                                rightPadding: 16
                                topPadding: 8
                                bottomPadding: 8
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                color: Theme.black
                                background: Rectangle { radius: 8; color: Theme.lightGrey }
                                FocusRing { cornerRadius: 8 }
                            }
                            ScaleButton {
                                objectName: "sendInvite"
                                Layout.preferredWidth: 80
                                text: "Send"
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                textColor: "white"
                                backgroundColor: Theme.primary
                                isLoading: root.viewModel.isSendingInvite
                                // Dimmed only: an empty field still answers with its toast.
                                isDisabled: root.viewModel.inviteEmail.length === 0
                                borderWidth: 1
                                fixedHeight: 36
                                cornerRadius: 8
                                buttonPadding: 16
                                onClicked: root.viewModel.sendInvite()
                            }
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            // Signature column
            ColumnLayout {
                Layout.preferredWidth: 280
                Layout.maximumWidth: 280
                Layout.fillWidth: false
                Layout.alignment: Qt.AlignTop
                spacing: 12
                Rectangle {
                    implicitWidth: badge.implicitWidth + 20
                    implicitHeight: badge.implicitHeight + 8
                    radius: 12
                    color: Theme.primary
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: "Recommended"
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    Text {
                        text: "Enable Email Auto-Signature"
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Theme.black
                    }
                    Item { Layout.fillWidth: true }
                    CustomToggle {
                        objectName: "signatureSwitch"
                        isOn: root.viewModel.isEmailFooterEnabled
                        onToggled: on => root.viewModel.isEmailFooterEnabled = on
                    }
                }
                HorizontalDivider { Layout.fillWidth: true }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24
            ColumnLayout {
                spacing: 6
                Text {
                    text: "Recent Referrals"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: Theme.black
                }
                Text {
                    objectName: "referralCount"
                    text: root.viewModel.totalReferrals + " referrals"
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.black
                    opacity: 0.6
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 4
                RowLayout {
                    spacing: 16
                    Text { Layout.preferredWidth: 200; text: "User"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; opacity: 0.6; color: Theme.black }
                    Text { text: "Email"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; opacity: 0.6; color: Theme.black }
                }
                Spinner {
                    objectName: "loadingSpinner"
                    visible: !root.dataLoaded
                    Layout.alignment: Qt.AlignHCenter
                    Layout.margins: 8
                    scale: 0.5
                }
                ListView {
                    id: list
                    objectName: "referralList"
                    visible: root.dataLoaded
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.viewModel.referrals
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        width: list.width
                        implicitHeight: content.implicitHeight + 24
                        height: implicitHeight
                        // Entrance: 10 pt low and transparent until the page's start, staggered by 0.1 s.
                        opacity: root.animationStarted ? 1 : 0
                        transform: Translate { id: shift; y: root.animationStarted ? 0 : 10
                            Behavior on y { SequentialAnimation {
                                PauseAnimation { duration: row.index * 100 }
                                SpringAnimation { spring: 3; damping: 0.3 } } } }
                        Behavior on opacity { SequentialAnimation {
                            PauseAnimation { duration: row.index * 100 }
                            NumberAnimation { duration: 300 } } }
                        RowLayout {
                            id: content
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            spacing: 16
                            Text { Layout.preferredWidth: 200; text: row.modelData.firstName; textFormat: Text.PlainText; elide: Text.ElideRight; font.family: Theme.fontFamily; font.pixelSize: 14; opacity: 0.9; color: Theme.black }
                            Text { Layout.fillWidth: true; text: row.modelData.email; textFormat: Text.PlainText; elide: Text.ElideRight; font.family: Theme.fontFamily; font.pixelSize: 14; opacity: 0.9; color: Theme.black }
                        }
                        HorizontalDivider {
                            visible: row.index < list.count - 1
                            anchors.bottom: parent.bottom
                            width: parent.width
                        }
                    }
                }
            }
        }
    }
}
