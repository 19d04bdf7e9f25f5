#pragma once
// File permissions that bind a test as they bind an ordinary user, the superuser included: CI
// runs as root, whom a folder's or a file's permission bits do not stop.

// While it lives, the calling thread, and it alone, is refused what the permission bits refuse:
// the superuser's overrides are out of its effective capabilities. They stay permitted, and come
// back when it goes. A thread without them (an ordinary user) is bound already.
class PermissionsBind {
  public:
    PermissionsBind();
    ~PermissionsBind();
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

    // False when the overrides could not be set aside; the thread is then as it was.
    bool Holds() const { return FHolds; }

  private:
    unsigned FEffective[2] = {0, 0};
    bool FChanged = false;
    bool FHolds = false;
};
