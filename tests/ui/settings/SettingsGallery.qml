import QtQuick
import Tarrow.Settings
import Tarrow.Components
import SettingsTest

// One scene at a time for the settings pictures; the program sets `scene` and takes a picture.
Rectangle {
    id: root
    property string scene
    property ReferralsViewModel referrals
    property var settingsModel: Harness.settingsViewModel()
    readonly property Item current: loader.item

    width: 1100
    height: 820
    color: "white"

    Loader {
        id: loader
        anchors.fill: parent
        anchors.margins: 0
        sourceComponent: root.scene.startsWith("settings") ? settings
            : root.scene.startsWith("style") ? style
            : root.scene === "referrals" || root.scene === "referrals-empty" ? referralsPage
            : root.scene === "hotkeys" ? hotkeys
            : root.scene.startsWith("languages") ? languages
            : root.scene.startsWith("microphone") ? microphone : null
    }

    Component {
        id: settings
        SettingsView {
            viewModel: root.settingsModel
            sessionManager: Harness.session
            hub: Harness.hub
            microphoneCards: Harness.microphoneCards()
        }
    }
    Component {
        id: style
        NewPersonalizationView {
            viewModel: Harness.newPersonalizationViewModel()
            preferences: Harness.personalizationStore()
        }
    }
    Component {
        id: referralsPage
        ReferralsView { viewModel: root.referrals }
    }
    Component {
        id: hotkeys
        Rectangle {
            color: Qt.rgba(0, 0, 0, 0.5)
            HotkeyBindingView { anchors.centerIn: parent; viewModel: root.settingsModel; hub: Harness.hub }
        }
    }
    Component {
        id: languages
        Rectangle {
            color: Qt.rgba(0, 0, 0, 0.5)
            LanguageSelectionView { anchors.centerIn: parent; viewModel: root.settingsModel }
        }
    }
    Component {
        id: microphone
        Rectangle {
            color: Qt.rgba(0, 0, 0, 0.5)
            MicrophoneSelectionView { anchors.centerIn: parent; viewModel: Harness.microphoneCards().makeCard() }
        }
    }
}
