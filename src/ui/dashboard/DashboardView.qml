import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard
import Tarrow.Dictionary

// Not "Bound": its overlays are made by the alert host, outside this file.
// The dashboard window's content: the sidebar beside the chosen page, the announcement banner
// above it, the help button over the bottom-right corner and the queue of start-up overlays.
Item {
    id: root
    required property DashboardModels models
    // The application's updater; null until it exists.
    property UpdateCheck updater: null
    // Pages and overlays of other modules, given by the shell; a missing one shows an empty page.
    property Component settingsPage: null
    property Component referralsPage: null
    property Component styleMatchingPage: null
    property Component personalizationIntro: null

    readonly property DashboardViewModel viewModel: models.createDashboardViewModel()
    readonly property OverlayQueue overlayQueue: models.createOverlayQueue()

    implicitWidth: 964
    implicitHeight: 651

    Component {
        id: changelogOverlay
        ChangelogView { model: root.models.createChangelogViewModel() }
    }
    Component {
        id: bugReportOverlay
        BugReportView {
            objectName: "bugReport"
            model: root.models.createBugReportViewModel()
            onClose: root.models.alerts.dismiss()
        }
    }
    Component {
        id: iosOverlay
        DownloadiOSView { onClose: root.models.alerts.dismiss() }
    }

    Component.onCompleted: {
        overlayQueue.changelogOverlay = changelogOverlay
        overlayQueue.personalizationOverlay = root.personalizationIntro
        overlayQueue.dashboardAppeared()
    }
    onPersonalizationIntroChanged: overlayQueue.personalizationOverlay = root.personalizationIntro

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SidebarView {
            objectName: "sidebar"
            z: 2
            Layout.fillHeight: true
            model: root.models.createSidebarViewModel(root.updater)
            selection: root.viewModel.selectedNavigation
            productHunt: root.models.productHunt()
            onSelect: title => root.viewModel.selectedNavigation = title
            onShowIosOverlay: root.models.alerts.present(iosOverlay)
        }

        Rectangle {
            z: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "white"
            clip: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                AnnouncementBanner {
                    Layout.fillWidth: true
                    shown: root.viewModel.bannerVisible
                    message: root.viewModel.announcementMessage.length > 0 ? root.viewModel.announcementHtml("white") : ""
                    bannerColor: root.viewModel.bannerColor
                    onClosed: root.viewModel.closeAnnouncement()
                    onLinkActivated: link => root.models.openLink(link)
                }

                Loader {
                    id: pageLoader
                    objectName: "pageLoader"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    readonly property string page: root.viewModel.page
                    sourceComponent: page === "Dictionary" ? dictionaryPage
                                   : page === "Settings" ? root.settingsPage
                                   : page === "Referrals" ? root.referralsPage
                                   : page === "Style Matching" ? root.styleMatchingPage
                                   : homePage
                }
            }
        }
    }

    Component {
        id: homePage
        HomeView { models: root.models }
    }
    Component {
        id: dictionaryPage
        GlossaryView { objectName: "glossaryView"; model: root.models.createGlossaryViewModel() }
    }

    HelpArea {
        objectName: "helpArea"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        open: root.viewModel.showHelpOptions
        onToggle: root.viewModel.toggleHelpOptions()
        onItemChosen: title => {
            if (title === "Report a Bug")
                root.models.alerts.present(bugReportOverlay)
            else
                root.models.openHelpItem(title)
            root.viewModel.toggleHelpOptions()
        }
    }
}
