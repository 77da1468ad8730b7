// The error banner, with the optional sign-in. The token lives only in the password field
// until it is sent; right after sending, the field is replaced by a fresh empty one so no
// trace of the token (value, undo history, autofill) stays in the document.

export class Banner {
  constructor(root, { onLogin }) {
    this.root = root;
    this.onLogin = onLogin;
    this.title = root.querySelector('#banner-title');
    this.message = root.querySelector('#banner-message');
    this.form = root.querySelector('#signin');
    this.note = root.querySelector('#signin-note');
    this.form.addEventListener('submit', (e) => {
      e.preventDefault();
      this.submit();
    });
    root.querySelector('#banner-close').addEventListener('click', () => this.hide());
  }

  get token() {
    return this.form.querySelector('#token');
  }

  show(title, message, offerSignIn) {
    // The same banner again (a refresh while the user pastes) keeps what is typed and the focus.
    const alreadyOffered = this.visible && !this.form.hidden;
    this.title.textContent = title;
    this.message.textContent = message;
    this.form.hidden = !offerSignIn;
    this.note.textContent = '';
    if (!offerSignIn) this.resetToken();
    this.root.hidden = false;
    if (offerSignIn && !alreadyOffered) this.token.focus();
  }

  hide() {
    const hadFocus = this.root.contains(document.activeElement);
    this.resetToken();
    this.root.hidden = true;
    return hadFocus;
  }

  get visible() {
    return !this.root.hidden;
  }

  submit() {
    const field = this.token;
    const token = field.value;
    if (token.trim() === '') {
      this.note.textContent = 'Paste a token first.';
      field.focus();
      return;
    }
    // Not sent (an earlier sign-in is still unanswered): the token stays for another try.
    if (!this.onLogin(token)) {
      this.note.textContent = 'Still signing in; try again in a moment.';
      return;
    }
    this.resetToken();
    this.note.textContent = 'Signing in…';
    this.token.focus();
  }

  resetToken() {
    const old = this.token;
    const fresh = old.cloneNode(false);
    fresh.value = '';
    old.replaceWith(fresh);
  }
}
