import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tarrow.Settings
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.HotkeyRecorder

// Not "Bound": some of its components are instantiated outside this file.
// The settings page: five tabs on the left, the rows of the selected one on the right.
Item {
    id: root
    required property SettingsViewModel viewModel
    required property SessionManager sessionManager
    required property HotkeyRecorderHub hub
    required property MicrophoneCardFactory microphoneCards
    property string initialTab: "General"

    property string selectedTab: initialTab
    property bool showDeleteConfirmation: false
    readonly property list<string> tabs: ["General", "Privacy", "Audio & Mic", "Content Creators", "Account"]

    implicitWidth: 960
    implicitHeight: 720

    SettingsTabObserver {
        active: root.visible
        onOpenTab: title => root.selectedTab = title
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        spacing: 32

        Text {
            text: "Settings"
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Medium
            color: Theme.black
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24
            RowLayout {
                Layout.fillHeight: true
                spacing: 0
                ColumnLayout {
                    Layout.preferredWidth: 184
                    Layout.fillHeight: true
                    spacing: 8
                    Repeater {
                        model: root.tabs
                        SettingsTabButton {
                            required property string modelData
                            objectName: "tab_" + modelData
                            text: modelData
                            isSelected: root.selectedTab === modelData
                            onSelect: root.selectedTab = modelData
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
                VerticalDivider { Layout.fillHeight: true }
            }
            Loader {
                objectName: "tabContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: ({ "General": general, "Privacy": privacy, "Audio & Mic": audio,
                                    "Content Creators": creators, "Account": account })[root.selectedTab] ?? null
            }
        }
    }

    Component {
        id: general
        ColumnLayout {
            spacing: 32
            SettingsCard {
                title: "Enable Tarrow Assistant"
                description: "Allow Tarrow to recognize text on your screen and respond to \"Hey Tarrow\" voice commands. To use voice commands, make sure to hold down your hotkey, and then say 'Hey Tarrow' to start it off."
                icon: "mic"
                CustomToggle { objectName: "ocrSwitch"; isOn: root.viewModel.ocrEnabled; onToggled: on => root.viewModel.ocrEnabled = on }
            }
            SettingsCard {
                title: "Mute All Notifications"
                description: "Stop all notifications, including daily active reminder notifications."
                CustomToggle { objectName: "muteSwitch"; isOn: root.viewModel.muteNotifications; onToggled: on => root.viewModel.muteNotifications = on }
            }
            SettingsCard {
                title: "Launch at Login"
                description: "Open Tarrow automatically when your computer starts."
                icon: "mic"
                CustomToggle { objectName: "launchSwitch"; isOn: root.viewModel.launchAtLogin; onToggled: on => root.viewModel.launchAtLogin = on }
            }
            SettingsCard {
                title: "Choose Hotkeys"
                description: "Click on the boxes below to assign your hotkeys. You may do combinations of multiple keys."
                icon: "hotkey"
                SettingsButton { objectName: "changeBindings"; text: "Change Bindings"; width: 168; onClicked: AlertController.present(hotkeyPanel) }
            }
            SettingsCard {
                title: "Preferred Language"
                description: "Select your preferred languages for dictation. Tarrow will prioritize these languages when you speak."
                icon: "globe"
                SettingsButton { objectName: "changeLanguages"; text: "Change Languages"; width: 168; onClicked: AlertController.present(languagePanel) }
            }
            Item { Layout.fillHeight: true }
        }
    }
    Component {
        id: privacy
        ColumnLayout {
            spacing: 32
            SettingsCard {
                objectName: "privacyModeRow"
                readonly property bool locked: root.sessionManager.teamEnforcePrivacyMode
                title: "Privacy Mode"
                description: locked ? "Privacy mode is enforced by your organization and cannot be disabled."
                                    : "Do not share dictation data to automatically improve Tarrow's performance."
                icon: "shield"
                Loader {
                    sourceComponent: parent.parent.locked ? lockedOn : privacySwitch
                    Component { id: lockedOn; LockedToggle { isOn: true } }
                    Component { id: privacySwitch; CustomToggle { objectName: "privacySwitch"; isOn: root.viewModel.privacyMode; onToggled: on => root.viewModel.privacyMode = on } }
                }
            }
            SettingsCard {
                objectName: "contextRow"
                readonly property bool locked: root.sessionManager.teamEnforceNoContext
                title: "Context Awareness"
                description: locked ? "Context awareness is disabled by your organization and cannot be enabled."
                                    : "Use limited text content from the app to spell names correctly"
                icon: "text.viewfinder"
                Loader {
                    sourceComponent: parent.parent.locked ? lockedOff : contextSwitch
                    Component { id: lockedOff; LockedToggle { isOn: false } }
                    Component { id: contextSwitch; CustomToggle { objectName: "contextSwitch"; isOn: root.viewModel.contextAwareness; onToggled: on => root.viewModel.contextAwareness = on } }
                }
            }
            SettingsCard {
                title: "Delete All Transcripts"
                description: "Permanently delete all local transcripts"
                icon: "trash"
                SettingsButton {
                    objectName: "deleteAll"; text: "Delete All"; width: 140
                    // Dimmed and inert while the files are being removed.
                    enabled: !root.viewModel.isDeletingTranscripts
                    opacity: enabled ? 1.0 : 0.6
                    onClicked: root.showDeleteConfirmation = true
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
    Component {
        id: audio
        ColumnLayout {
            spacing: 32
            SettingsCard {
                title: "Interaction Sounds"
                description: "Play interaction sounds whenever Tarrow starts and stops recording."
                icon: "hotkey"
                CustomToggle { objectName: "soundsSwitch"; isOn: root.viewModel.audioRecordingSounds; onToggled: on => root.viewModel.audioRecordingSounds = on }
            }
            SettingsCard {
                title: "Auto Duck Audio"
                description: "Automatically duck system audio when Tarrow starts recording."
                icon: "speaker.slash"
                CustomToggle { objectName: "duckSwitch"; isOn: root.viewModel.autoMuteAudio; onToggled: on => root.viewModel.autoMuteAudio = on }
            }
            SettingsCard {
                title: "Microphone"
                description: "Use your computer's built-in mic for best quality"
                icon: "mic"
                NewMicrophonePicker {
                    objectName: "microphonePicker"
                    text: "Change"
                    isDisabled: false
                    onOpenRequested: AlertController.present(microphonePanel)
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
    Component {
        id: creators
        ColumnLayout {
            spacing: 32
            SettingsCard {
                title: "Creator Mode"
                description: "Show \"Dictating with Tarrow Rozaz\" toast notification when you start recording."
                icon: "video"
                CustomToggle { objectName: "creatorSwitch"; isOn: root.viewModel.creatorMode; onToggled: on => root.viewModel.creatorMode = on }
            }
            SettingsCard {
                title: "Custom Toast Text"
                description: "The custom toast to display while dictating with tarrow"
                icon: "text.bubble"
                SettingsTextField {
                    objectName: "toastTextField"
                    placeholderText: "Text to display"
                    text: root.viewModel.customToastText
                    // Every keystroke is stored.
                    onTextEdited: root.viewModel.customToastText = text
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
    Component {
        id: account
        ColumnLayout {
            spacing: 32
            ColumnLayout {
                spacing: 24
                SettingsCard {
                    title: "Email"
                    description: "Your account email address"
                    icon: "envelope"
                    Text {
                        width: 200
                        text: root.viewModel.email
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideLeft
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.withOpacity(Theme.black, 0.6)
                    }
                }
                SettingsCard {
                    title: "First Name"
                    description: "Your first name"
                    icon: "person"
                    SettingsTextField {
                        objectName: "firstNameField"
                        placeholderText: "First name"
                        text: root.viewModel.firstName
                        onTextEdited: {
                            root.viewModel.firstName = text
                            root.viewModel.checkForUnsavedChanges()
                        }
                    }
                }
                SettingsCard {
                    title: "Last Name"
                    description: "Your last name"
                    icon: "person"
                    SettingsTextField {
                        objectName: "lastNameField"
                        placeholderText: "Last name"
                        color: Theme.labelColor
                        text: root.viewModel.lastName
                        onTextEdited: {
                            root.viewModel.lastName = text
                            root.viewModel.checkForUnsavedChanges()
                        }
                    }
                }
                RowLayout {
                    visible: root.viewModel.hasUnsavedChanges
                    Layout.topMargin: 8
                    Item { Layout.fillWidth: true }
                    ScaleButton {
                        objectName: "saveChanges"
                        Layout.preferredWidth: 140
                        text: "Save Changes"
                        textColor: "white"
                        backgroundColor: Theme.primary
                        isLoading: root.viewModel.isSavingProfile
                        isDisabled: root.viewModel.isSavingProfile
                        borderWidth: 1
                        fixedHeight: 32
                        cornerRadius: 8
                        buttonPadding: 16
                        onClicked: if (!root.viewModel.isSavingProfile) root.viewModel.startSaveProfile()
                    }
                }
            }
            HorizontalDivider { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8 }
            SettingsCard {
                title: "Sign out"
                description: "Sign out of your Tarrow account."
                icon: "mic"
                ScaleButton {
                    objectName: "signOut"
                    width: 140
                    text: "Sign out"
                    textColor: Theme.black
                    backgroundColor: "white"
                    isLoading: root.viewModel.isLoggingOut
                    isDisabled: root.viewModel.isLoggingOut
                    borderColor: Theme.divider
                    borderWidth: 1
                    fixedHeight: 32
                    cornerRadius: 8
                    buttonPadding: 16
                    onClicked: if (!root.viewModel.isLoggingOut) root.viewModel.startSignOut()
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component { id: hotkeyPanel; HotkeyBindingView { viewModel: root.viewModel; hub: root.hub } }
    Component { id: languagePanel; LanguageSelectionView { viewModel: root.viewModel } }
    Component { id: microphonePanel; MicrophoneSelectionView { viewModel: root.microphoneCards.makeCard() } }

    // Asks before "Delete All" as a card of the app's alert host.
    onShowDeleteConfirmationChanged: {
        if (showDeleteConfirmation) AlertController.present(deleteAllCard)
        else if (AlertController.isPresented && AlertController.content === deleteAllCard) AlertController.dismiss()
    }
    Connections {
        target: AlertController
        // Closed by Escape or by a click on the dimmed window.
        function onIsPresentedChanged() {
            if (!AlertController.isPresented) root.showDeleteConfirmation = false
        }
    }
    Component {
        id: deleteAllCard
        DeleteConfirmationCard {
            title: "Delete All Transcripts"
            message: "Are you sure you want to permanently delete all transcripts? This action cannot be undone."
            onCancelled: root.showDeleteConfirmation = false
            onConfirmed: {
                root.showDeleteConfirmation = false
                root.viewModel.startDeleteAllTranscripts()
            }
        }
    }
}
