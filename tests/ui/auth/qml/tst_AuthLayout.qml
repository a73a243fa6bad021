import QtQuick
import QtTest
import QtQuick.Controls
import Tarrow.Auth
import AuthTest

// Every sign-in page state, at the window's smallest and a larger size: each text and control is
// whole in sight or the form visibly scrolls to it, and "Or continue with" is never in sight
// without the provider buttons it introduces.
Item {
    id: top
    width: 964
    height: 651

    AuthView {
        id: flow
        anchors.fill: parent
        coordinator: Harness.coordinator
    }

    TestCase {
        name: "AuthLayout"
        when: windowShown
        visible: true

        readonly property string longError: "The server could not be reached: the connection to the "
            + "authentication service timed out after sixty seconds while it was waiting for an answer. "
            + "Check the network connection, a VPN or a proxy that may be in the way, and try again in a "
            + "moment. If this keeps happening, contact support."

        function init() {
            Harness.restart()
            wait(0)
        }
        function cleanup() {
            top.width = 964
            top.height = 651
        }

        function find(name) {
            const item = findChild(flow.page, name)
            verify(item !== null, name)
            return item
        }
        function open(page) {
            Harness.coordinator.currentPage = page
            wait(0)
        }
        function setText(name, text) { find(name).text = text }
        function call(method) { flow.page.viewModel[method]() }

        // Each arranges one state of a page, ending where its error line (if any) shows.
        readonly property var states: ({
            "email": () => {},
            "login empty": () => open("loginPage"),
            "login no password": () => {
                open("loginPage"); setText("emailField", "ada@example.com"); call("signIn")
            },
            "login wrong password": () => {
                open("loginPage"); setText("emailField", "ada@example.com"); setText("passwordField", "wrong")
                Harness.services.fail("signInWithPassword", "Invalid login credentials"); call("signIn")
            },
            "login long error": () => {
                open("loginPage"); setText("emailField", "ada@example.com"); setText("passwordField", "wrong")
                Harness.services.fail("signInWithPassword", longError); call("signIn")
            },
            "registration one name": () => {
                Harness.coordinator.email = "ada@example.com"; open("registrationPage")
                setText("fullNameField", "Ada"); setText("passwordField", "sunny-days-42"); call("signUp")
            },
            "registration server error": () => {
                Harness.coordinator.email = "ada@example.com"; open("registrationPage")
                setText("fullNameField", "Ada Lovelace"); setText("passwordField", "sunny-days-42")
                Harness.services.fail("signUpWithWebAPI", "down"); call("signUp")
            },
            "registration verify": () => {
                Harness.coordinator.email = "ada@example.com"; open("registrationPage")
                setText("fullNameField", "Ada Lovelace"); setText("passwordField", "sunny-days-42"); call("signUp")
            },
            "sso long error": () => {
                open("ssoPage"); setText("emailField", "ada@example.com")
                Harness.services.fail("checkSSOOrganization", longError); call("signInWithSSO")
            },
            "reset invalid address": () => {
                open("forgotPasswordPage"); setText("emailField", "ada@"); call("sendResetLink")
            },
            "reset long error": () => {
                open("forgotPasswordPage"); setText("emailField", "ada@example.com")
                Harness.services.fail("resetPassword", longError); call("sendResetLink")
            },
            "reset sent": () => {
                Harness.coordinator.email = "ada@example.com"; open("forgotPasswordPage"); call("sendResetLink")
            },
            "new password long error": () => {
                Harness.coordinator.email = "ada@example.com"; open("forgotPasswordPage")
                Harness.openResetLink("token")
                setText("newPasswordField", "new-pass-99"); setText("confirmPasswordField", "new-pass-99")
                Harness.services.fail("updatePassword", longError); call("setNewPassword")
            },
        })

        function test_everyStateShowsItsFormOrScrollsVisibly_data() {
            const rows = []
            for (const size of [[964, 651], [1440, 900]])
                for (const state in states)
                    rows.push({ tag: state + " " + size[0] + "x" + size[1], state: state,
                                width: size[0], height: size[1] })
            return rows
        }
        function test_everyStateShowsItsFormOrScrollsVisibly(data) {
            top.width = data.width
            top.height = data.height
            states[data.state]()
            tryVerify(() => !flow.page.viewModel.isLoading, 1000, "still loading")
            waitForRendering(flow) // the layouts settle
            const scroll = findChild(flow.page, "formScroll")
            // A shown error line is whole in sight as it appears, unscrolled by the user.
            for (const item of shownItems(flow.page))
                if (item.objectName.startsWith("errorLine"))
                    verify(shownWhole(item), item.objectName + " not whole in sight as it appears")
            const positions = scrollPositions(scroll)
            const unseen = []
            for (const item of shownItems(flow.page)) {
                let seen = false
                for (const y of positions) {
                    if (scroll) scroll.contentY = y
                    if (shownWhole(item)) { seen = true; break }
                }
                if (!seen) unseen.push(describe(item))
            }
            compare(unseen, [], "never whole in sight")
            if (scroll && scroll.interactive) {
                const bar = scroll.ScrollBar.vertical
                verify(bar.visible && bar.policy === ScrollBar.AlwaysOn && bar.size < 1, "no sign that it scrolls")
                // Where the form opens and at its end, the area's edges cut no line of text in half.
                const cut = []
                for (const y of [0, scroll.contentHeight - scroll.height]) {
                    scroll.contentY = y
                    for (const item of shownItems(scroll))
                        if (item.hasOwnProperty("lineCount"))
                            for (const line of cutLines(item, scroll)) cut.push(describe(item) + " line " + line + " at " + y)
                }
                compare(cut, [], "lines cut at the edges of the scrolled form")
            }

            const separator = findChild(flow.page, "providerSeparator")
            verify(separator !== null || !/^(email|login)/.test(data.state), "no providers")
            if (!separator) return
            for (const y of positions) {
                if (scroll) scroll.contentY = y
                if (!shownInPart(separator)) continue
                for (const name of ["googleButton", "appleButton", "ssoButton"])
                    verify(shownWhole(find(name)), "\"Or continue with\" without " + name + " at " + y)
            }
        }

        // Offline, a provider button's notice under the log-in form takes the place of the last
        // sign-in's error line. At the window's size there is room for all of it: the page's title,
        // the terms line (with the button above it) and the notice stay whole in sight. In a shorter
        // area the form scrolls, from its top: the title stays in sight.
        function test_aProviderNoticeReplacesTheErrorAndKeepsTheTitleInSight_data() {
            const rows = []
            for (const height of [651, 520])
                for (const button of ["googleButton", "appleButton", "ssoButton"])
                    for (const error of ["", "Invalid login credentials", longError])
                        rows.push({ tag: button + (error ? " after " + error.substring(0, 20) : "") + " 964x" + height,
                                    button: button, error: error, height: height })
            return rows
        }
        function test_aProviderNoticeReplacesTheErrorAndKeepsTheTitleInSight(data) {
            top.height = data.height
            Harness.services.setOffline(true)
            open("loginPage")
            if (data.error) {
                setText("emailField", "ada@example.com"); setText("passwordField", "wrong")
                Harness.services.fail("signInWithPassword", data.error); call("signIn")
                tryVerify(() => find("errorLine").visible, 1000, "no error line")
                waitForRendering(flow)
            }
            const button = find(data.button)
            mouseClick(button, button.width / 2, button.height / 2)
            tryVerify(() => find("providerNotice").visible, 1000, "no notice")
            waitForRendering(flow)
            verify(!find("errorLine").visible, "the stale error stays beside the notice")
            const title = shownItems(flow.page).find(item => item.text === "Welcome back! 👋")
            verify(title !== undefined, "no title")
            const scroll = find("formScroll")
            const whole = data.height === 651 ? [title, find("termsLink"), find("privacyLink"), find("logInBlock")]
                                              : [title]
            for (const item of whole)
                verify(shownWhole(item), describe(item) + " out of sight under the notice")
            verify(shownWhole(find("providerNotice")), "the notice out of sight")
            compare(scroll.interactive, data.height !== 651, "the form scrolls only where it must")
        }

        // The tops the form can be scrolled to, in 4 px steps; one when it does not scroll.
        function scrollPositions(scroll) {
            if (!scroll || !scroll.interactive) return [0]
            const end = scroll.contentHeight - scroll.height
            const positions = []
            for (let y = 0; y < end; y += 4) positions.push(y)
            positions.push(end)
            return positions
        }

        // The texts and named controls the page shows.
        function shownItems(root) {
            const found = []
            const stack = [root]
            while (stack.length) {
                const node = stack.pop()
                if (!node.visible || node.opacity === 0) continue
                const named = /(Button|Field|Link|Block|Separator)$/.test(node.objectName)
                const text = typeof node.text === "string" && node.text.length > 0 && node.width > 0
                              && node.hasOwnProperty("lineCount")
                if (named || text) found.push(node)
                for (let i = 0; i < node.children.length; ++i) stack.push(node.children[i])
            }
            return found
        }
        function describe(item) { return item.objectName || "\"" + item.text + "\"" }

        // The item's area inside each clipping item above it, up to the page itself.
        function within(item, whole) {
            for (let p = item.parent; p; p = p.parent) {
                if (p !== flow.page && !p.clip) continue
                const r = item.mapToItem(p, 0, 0)
                const inside = whole
                    ? r.x >= -0.5 && r.y >= -0.5 && r.x + item.width <= p.width + 0.5
                      && r.y + item.height <= p.height + 0.5
                    : r.x < p.width && r.y < p.height && r.x + item.width > 0 && r.y + item.height > 0
                if (!inside) return false
                if (p === flow.page) return true
            }
            return false
        }
        // The lines (from 1) of a text that an edge of `area` passes through, more than 1 px inside.
        function cutLines(text, area) {
            const top = text.mapToItem(area, 0, 0).y
            const line = text.height / Math.max(1, text.lineCount)
            const cut = []
            for (let l = 0; l < text.lineCount; ++l) {
                const a = top + l * line, b = a + line
                for (const edge of [0, area.height])
                    if (a < edge - 1 && b > edge + 1) { cut.push(l + 1); break }
            }
            return cut
        }
        function shownWhole(item) { return within(item, true) }
        function shownInPart(item) { return within(item, false) }
    }
}
