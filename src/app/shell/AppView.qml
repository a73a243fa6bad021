import QtQuick
import Tarrow.Overlay
import Tarrow.Shell

// The root view of the dashboard window: the page the sign-in state asks for, the loader over it
// while that state settles, and the app-wide alert over everything. The pages come from their own
// modules through the three slots; a slot left empty shows a plain placeholder. The slots' components
// come from Main.qml, so none here is bound to this file's context.
Item {
    id: root

    required property AppViewModel viewModel
    property Component authPage: placeholder
    property Component onboardingPage: placeholder
    property Component dashboardPage: placeholder

    // No page until the first sign-in state has been decided: the loader covers it anyway, and a
    // sign-in page made at start would only be thrown away for a kept session. Once made, pages
    // follow the state as before.
    property bool pageWanted: false
    Binding on pageWanted {
        value: true
        when: root.viewModel.isAuthenticated || !root.viewModel.isLoading || root.viewModel.loaderOpacity === 0
        restoreMode: Binding.RestoreNone
    }

    // The page is made and the loader has left it: what the window shows is the page (a slot that
    // makes its page late, as LazyPage does, counts once that page is made).
    readonly property bool pageShown: !root.viewModel.isLoading && page.status === Loader.Ready && page.item !== null
                                      && (page.item.status === undefined || page.item.status === Loader.Ready)

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Item {
        id: content
        anchors.fill: parent
        opacity: root.viewModel.contentOpacity
        Behavior on opacity {
            NumberAnimation { duration: 500; easing.type: Easing.InQuad }
        }

        Loader {
            id: page
            objectName: "page"
            anchors.fill: parent
            active: root.pageWanted
            // The choice follows the sign-in state.
            sourceComponent: root.viewModel.page === "auth" ? root.authPage
                           : root.viewModel.page === "onboarding" ? root.onboardingPage : root.dashboardPage
        }
    }

    Loader {
        id: loader
        objectName: "loader"
        anchors.fill: parent
        active: root.viewModel.isLoading
        sourceComponent: Rectangle {
            color: "white"
            opacity: root.viewModel.loaderOpacity
            Behavior on opacity {
                NumberAnimation { duration: 800; easing.type: Easing.OutQuad }
            }
            CustomProgressView {
                anchors.fill: parent
            }
        }
    }

    Rectangle {
        id: dim
        objectName: "alertDim"
        anchors.fill: parent
        color: "black"
        opacity: AlertController.isPresented ? 0.5 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }
        MouseArea {
            anchors.fill: parent
            enabled: AlertController.isPresented
            onClicked: AlertController.dismiss()
        }
    }
    AlertContentHost {
        anchors.centerIn: parent
    }

    Component {
        id: placeholder
        Rectangle {
            color: "white"
            Text {
                objectName: "placeholderText"
                anchors.centerIn: parent
                text: root.viewModel.page === "auth" ? "Sign in"
                    : root.viewModel.page === "onboarding" ? "Welcome to Tarrow" : "Dashboard"
                font.pixelSize: 20
                color: "#1D1B26"
            }
        }
    }
}
