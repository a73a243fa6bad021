import QtQuick
import QtTest
import QtQuick.Controls
import Tarrow.Auth
import AuthTest

// The sign-in pages in virtual time: first-focus delays, page switches, disabled buttons, Return.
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
        name: "AuthPages"
        when: windowShown
        visible: true

        function init() {
            Harness.restart()
            wait(0)
        }

        function find(name) {
            const item = findChild(flow.page, name)
            verify(item !== null, name)
            return item
        }
        function fieldOf(name) { return find(name).field }
        function clickCentre(item) { mouseClick(item, item.width / 2, item.height / 2) }
        function primaryOf(block) { return findChild(find(block), "primaryButton") }

        function test_emailPageFocusesItsFieldAfterThreeTenths() {
            const field = fieldOf("emailField")
            Harness.advance(299)
            verify(!field.activeFocus)
            Harness.advance(1)
            verify(field.activeFocus)
            keyClick("a")
            keyClick(Qt.Key_Return)
            compare(Harness.coordinator.currentPage, "registrationPage")
            compare(Harness.coordinator.email, "a")
        }

        function test_logInLinkCarriesTheAddressAndFocusesThePassword() {
            fieldOf("emailField").text = "ada@example.com"
            clickCentre(find("bottomLink"))
            compare(Harness.coordinator.currentPage, "loginPage")
            compare(fieldOf("emailField").text, "ada@example.com")
            Harness.advance(500)
            verify(fieldOf("passwordField").activeFocus)
        }

        function test_logInButtonIsDisabledWhileLoadingButReturnIsIgnoredToo() {
            Harness.coordinator.currentPage = "loginPage"
            wait(0)
            fieldOf("emailField").text = "ada@example.com"
            find("passwordField").text = "pw"
            Harness.services.setHold(true)
            clickCentre(primaryOf("logInBlock"))
            verify(flow.page.viewModel.isLoading)
            verify(!primaryOf("logInBlock").enabled)
            clickCentre(primaryOf("logInBlock"))
            fieldOf("passwordField").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(Harness.services.callList().length, 1)
            Harness.services.setHold(false)
            Harness.services.release()
            tryVerify(() => !flow.page.viewModel.isLoading)
            verify(primaryOf("logInBlock").enabled)
        }

        function test_emptyLogInShowsOnlyTheFirstErrorAndAFreshPageForgetsIt() {
            Harness.coordinator.currentPage = "loginPage"
            wait(0)
            Harness.advance(500)
            verify(fieldOf("emailField").activeFocus) // no address: the e-mail field
            clickCentre(primaryOf("logInBlock"))
            compare(find("errorLine").text, "Please enter your email")
            verify(find("errorLine").visible)
            clickCentre(find("forgotPasswordLink"))
            compare(Harness.coordinator.currentPage, "forgotPasswordPage")
            clickCentre(find("backToLogIn"))
            verify(!find("errorLine").visible)
        }

        function test_ssoTileOpensItsPageWithoutTheTypedAddress() {
            fieldOf("emailField").text = "typed@example.com"
            clickCentre(find("ssoButton"))
            compare(Harness.coordinator.currentPage, "ssoPage")
            compare(fieldOf("emailField").text, "")
            Harness.advance(500)
            verify(fieldOf("emailField").activeFocus)
            keyClick("x")
            keyClick(Qt.Key_Return)
            compare(Harness.services.callList(), ["checkSSOOrganization(x)", "signInWithSSO(conn_123)"])
            clickCentre(find("bottomLink"))
            compare(Harness.coordinator.currentPage, "loginPage")
        }

        // A long error wraps; the form block keeps its 440 at most in the layout, its content
        // spills a little into the free space and scrolls the rest above the provider buttons: the
        // title stays 12 clear of the logo and the link row 12 clear of the buttons.
        function test_longLogInErrorScrollsInsideTheFormBlock() {
            Harness.coordinator.currentPage = "loginPage"
            wait(0)
            fieldOf("emailField").text = "ada@example.com"
            find("passwordField").text = "wrong-password"
            Harness.services.fail("signInWithPassword", "The server could not be reached: the connection "
                + "to the authentication service timed out after sixty seconds while it was waiting for an "
                + "answer. Check the network connection, a VPN or a proxy that may be in the way, and try "
                + "again in a moment. If this keeps happening, contact support.")
            clickCentre(primaryOf("logInBlock"))
            tryVerify(() => find("errorLine").visible)
            const error = find("errorLine")
            tryVerify(() => error.lineCount > 1, 1000, "the error wraps")
            verify(flow.page.formBlock.height <= 440, "block " + flow.page.formBlock.height)
            const scroll = find("formScroll")
            const logoBottom = 24 + 24
            const top = scroll.mapToItem(flow.page, 0, 0).y
            const bottom = top + scroll.height
            const link = find("bottomLink").mapToItem(flow.page, 0, 0).y
            const footer = find("formFooter")
            const footerTop = footer.mapToItem(flow.page, 0, 0).y
            const footerBottom = footerTop + footer.height
            verify(scroll.contentHeight > scroll.height, "the form is taller than what shows")
            verify(scroll.interactive && scroll.clip)
            verify(top >= logoBottom + 12, "title rose to the logo: " + top)
            verify(footerTop >= bottom, "provider buttons over the form: " + footerTop + " < " + bottom)
            verify(link >= footerBottom + 12, "link row on the form: " + link + " < " + footerBottom)
            scroll.contentY = scroll.contentHeight - scroll.height
            const button = primaryOf("logInBlock")
            verify(button.mapToItem(flow.page, 0, button.height).y <= bottom, "scrolled, the button shows")
        }

        // A one-line error still fits unscrolled; a long one scrolls with its bar shown. (Every
        // control in sight for each page state: tst_AuthLayout.)
        function test_aShortErrorLineFitsUnscrolled_data() {
            return [
                { tag: "no password", password: "", fail: "" },
                { tag: "wrong password", password: "wrong", fail: "Invalid login credentials" },
            ]
        }
        function test_aShortErrorLineFitsUnscrolled(data) {
            Harness.coordinator.currentPage = "loginPage"
            wait(0)
            fieldOf("emailField").text = "ada@example.com"
            find("passwordField").text = data.password
            if (data.fail.length > 0) Harness.services.fail("signInWithPassword", data.fail)
            clickCentre(primaryOf("logInBlock"))
            tryVerify(() => find("errorLine").visible)
            waitForRendering(flow)
            const scroll = find("formScroll")
            verify(!scroll.interactive, "scrolls: content " + scroll.contentHeight + " in " + scroll.height)
            compare(scroll.height, scroll.contentHeight)
        }

        // A form a little taller than 440 (its fields and the footer under them) shows whole,
        // spilling into the free space, unscrolled.
        function test_slightlyTallFormShowsWhole() {
            Harness.coordinator.currentPage = "registrationPage"
            wait(0)
            const scroll = find("formScroll")
            const footerExtent = find("formBlock").footerExtent
            verify(scroll.contentHeight + footerExtent > 440, "content " + scroll.contentHeight + " + " + footerExtent)
            verify(!scroll.interactive)
            compare(scroll.height, scroll.contentHeight)
        }

        function test_registrationReturnJumpsOverAPrefilledEmail() {
            Harness.coordinator.email = "pre@filled.io"
            Harness.coordinator.currentPage = "registrationPage"
            wait(0)
            Harness.advance(500)
            verify(fieldOf("fullNameField").activeFocus)
            keyClick("Z"); keyClick("e"); keyClick(" "); keyClick("Q")
            keyClick(Qt.Key_Return)
            verify(fieldOf("passwordField").activeFocus)
            compare(findChild(flow.page, "strengthText").text, "Password strength: Empty")
            find("passwordField").text = "sunny-days-42"
            compare(findChild(flow.page, "strengthText").text, "Password strength: Strong")
            keyClick(Qt.Key_Return)
            tryVerify(() => flow.page.viewModel.showEmailConfirmation)
            verify(!find("createAccountBlock").visible)
            verify(find("resendButton").visible)
            compare(find("bottomLink").text, "log in manually")
        }

        function test_resetPageMovesToStepThreeWhenATokenArrivesAndMasksBothFields() {
            Harness.coordinator.email = "ada@example.com"
            Harness.coordinator.currentPage = "forgotPasswordPage"
            wait(0)
            Harness.advance(100)
            verify(fieldOf("emailField").activeFocus)
            compare(fieldOf("emailField").text, "ada@example.com")
            keyClick(Qt.Key_Return)
            tryCompare(flow.page.viewModel, "currentStep", 2)
            Harness.openResetLink("")
            compare(flow.page.viewModel.currentStep, 3)
            const first = fieldOf("newPasswordField")
            const second = fieldOf("confirmPasswordField")
            compare(first.echoMode, TextInput.Password)
            compare(second.echoMode, TextInput.Password)
            clickCentre(findChild(find("newPasswordField"), "revealButton"))
            compare(first.echoMode, TextInput.Normal)
            compare(second.echoMode, TextInput.Normal)
            first.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(second.activeFocus)
        }
    }
}
