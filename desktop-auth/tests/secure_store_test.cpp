/*
 * Checks the token and active-organization functions against an in-memory store, and once against
 * a real Secret Service. Those functions work on one installed store shared by the whole process,
 * so it has to be installed before a call and taken out afterwards. Tests also reach into the
 * memory store directly, to see the exact entries written, to plant text the functions would not
 * write, and to make each step fail.
 */
#include "secure_store.h"

#include <gtest/gtest.h>

#include "memory_store.h"
#include "secret_service_store.h"

namespace vendrix::auth {
namespace {

constexpr std::string_view kService = "com.vendrix.schedule";

// All other fields are fixed, so two calls with the same arguments give equal tokens and equal
// JSON.
StoredToken token_for(std::string org, std::string access = "at") {
  return StoredToken{std::move(access), 1767225600000, std::move(org), "Org", "user", "a@example.test", "client"};
}

// The text must contain the expiry that token_for sets; its 13 digits gain ".5", which makes the
// number a fraction and the record unreadable as a token.
std::string fraction_expiry(std::string text) {
  return text.replace(text.find("1767225600000"), 13, "1767225600000.5");
}

// Each test gets a fresh MemoryStore, since gtest builds a new fixture object per test. Keeping
// the pointer lets a test look behind the functions it calls.
class SecureStore : public testing::Test {
 protected:
  void SetUp() override { install_secure_store(memory); }
  void TearDown() override { uninstall_secure_store("test over"); }
  std::shared_ptr<MemoryStore> memory = std::make_shared<MemoryStore>();
};

// "Nothing there" is a success holding an empty optional, so callers can tell it from a store that
// failed.
TEST_F(SecureStore, NothingStoredIsNoneAndClearingNothingSucceeds) {
  auto org = read_active_org(kService);
  ASSERT_TRUE(org.ok());
  EXPECT_FALSE(org.value());
  auto token = read_stored_token(kService, "org-1");
  ASSERT_TRUE(token.ok());
  EXPECT_FALSE(token.value());
  EXPECT_TRUE(delete_stored_token(kService, "org-1").ok());
  EXPECT_TRUE(forget_active_org(kService).ok());
}

TEST_F(SecureStore, TokensLiveSideBySideAndTheSecondSaveReplaces) {
  ASSERT_TRUE(store_token(kService, token_for("org-1", "first")).ok());
  ASSERT_TRUE(store_token(kService, token_for("org-1", "second")).ok());
  ASSERT_TRUE(store_token(kService, token_for("org-2")).ok());
  ASSERT_TRUE(remember_active_org(kService, "org-2").ok());
  // Four writes leave three entries: org-1, org-2 and the active organization. The second save for
  // org-1 replaced the first.
  EXPECT_EQ(memory->size(), 3u);
  EXPECT_EQ(read_stored_token(kService, "org-1").value()->access_token, "second");
  EXPECT_EQ(read_active_org(kService).value(), "org-2");

  ASSERT_TRUE(delete_stored_token(kService, "org-2").ok());
  ASSERT_TRUE(forget_active_org(kService).ok());
  EXPECT_FALSE(read_stored_token(kService, "org-2").value());
  EXPECT_TRUE(read_stored_token(kService, "org-1").value());
  EXPECT_FALSE(read_active_org(kService).value());
}

TEST_F(SecureStore, EntriesAreKeyedByServiceAndAccount) {
  ASSERT_TRUE(store_token(kService, token_for("org-1")).ok());
  EXPECT_EQ(memory->read(kService, "org-1").value, write_token_json(token_for("org-1")));
  EXPECT_FALSE(memory->read("another.app", "org-1").value);
  ASSERT_TRUE(remember_active_org(kService, "org-1").ok());
  // The selected organization sits under the same service as the tokens, with the fixed account
  // name "active-org".
  EXPECT_EQ(memory->read(kService, "active-org").value, "org-1");
}

// The three texts are an object cut short, an array with too few values and a record with a
// fractional expiry. None is reported as a failure, and reading leaves the entry in place.
TEST_F(SecureStore, AStoredTextThatIsNoTokenReadsAsNoneAndStays) {
  for (std::string junk : {std::string(R"({"access_token":"a")"), std::string("[1,2]"),
                           fraction_expiry(write_token_json(token_for("org-1")))}) {
    // write answers an error or nothing, so false means the text was stored.
    ASSERT_FALSE(memory->write(kService, "org-1", junk));
    auto token = read_stored_token(kService, "org-1");
    ASSERT_TRUE(token.ok());
    EXPECT_FALSE(token.value()) << junk;
    EXPECT_EQ(memory->read(kService, "org-1").value, junk);
  }
}

// The account name picks the entry, and the org_id inside is not compared with it; a caller that
// cares must check.
TEST_F(SecureStore, AnswersTheRecordEvenForAnotherOrganization) {
  ASSERT_FALSE(memory->write(kService, "org-1", write_token_json(token_for("org-other"))));
  EXPECT_EQ(read_stored_token(kService, "org-1").value()->org_id, "org-other");
}

struct FailureCase {
  StoreStep step;
  std::string read_org, remember, forget, read_token, save, clear;
};

// A failure to open reads the same for all six operations, while a failure to act names the
// operation. The planted error stays in force over the eight calls of each round.
TEST_F(SecureStore, EachOperationNamesWhatFailed) {
  const FailureCase cases[] = {
      {StoreStep::Open, "Could not open the secure store: locked", "Could not open the secure store: locked",
       "Could not open the secure store: locked", "Could not open the secure store: locked",
       "Could not open the secure store: locked", "Could not open the secure store: locked"},
      {StoreStep::Act, "Could not read the selected organization: locked",
       "Could not remember the selected organization: locked", "Could not clear the selected organization: locked",
       "Could not read the secure store: locked", "Could not save the session securely: locked",
       "Could not clear the session: locked"},
  };
  for (const FailureCase& c : cases) {
    memory->fail_with(StoreError{c.step, "locked"});
    EXPECT_EQ(read_active_org(kService).failure().text, c.read_org);
    EXPECT_EQ(remember_active_org(kService, "o").failure().text, c.remember);
    EXPECT_EQ(forget_active_org(kService).failure().text, c.forget);
    EXPECT_EQ(read_stored_token(kService, "o").failure().text, c.read_token);
    EXPECT_EQ(store_token(kService, token_for("o")).failure().text, c.save);
    EXPECT_EQ(delete_stored_token(kService, "o").failure().text, c.clear);
    EXPECT_EQ(read_active_org(kService).failure().code, FailureCode::Failed);
    EXPECT_EQ(read_active_org(kService).failure().cause, "locked");
  }
}

TEST_F(SecureStore, WithoutAStoreEveryOperationFailsToOpen) {
  // The reason given here becomes the cause in later failures, which is how a failed start reaches
  // the user.
  uninstall_secure_store("no Secret Service on the bus");
  const std::string expected = "Could not open the secure store: no Secret Service on the bus";
  EXPECT_EQ(read_active_org(kService).failure().text, expected);
  EXPECT_EQ(store_token(kService, token_for("o")).failure().text, expected);
  EXPECT_EQ(delete_stored_token(kService, "o").failure().text, expected);
}

// Runs only inside tests/with_keyring, which gives it a session bus and an
// unlocked GNOME Keyring of its own.
TEST(SecretServiceRoundTrip, StoresReadsReplacesAndRemovesThroughTheService) {
  // Like write, init_secure_store answers something only on failure.
  ASSERT_FALSE(init_secure_store()) << "the keyring session did not start";
  // The quotes must survive JSON escaping and the é must pass through the service as UTF-8.
  const StoredToken token = token_for("org-rt", "bearer-\"quoted\"-é");
  ASSERT_TRUE(store_token(kService, token).ok());
  ASSERT_TRUE(remember_active_org(kService, "org-rt").ok());

  // A second connection sees what the first stored: it lives in the service.
  auto second = connect_secret_service();
  ASSERT_TRUE(second.store) << second.cause;
  EXPECT_EQ(second.store->read(kService, "org-rt").value, write_token_json(token));
  EXPECT_EQ(second.store->read(kService, "active-org").value, "org-rt");

  EXPECT_EQ(read_stored_token(kService, "org-rt").value(), token);
  ASSERT_TRUE(store_token(kService, token_for("org-rt", "replaced")).ok());
  EXPECT_EQ(read_stored_token(kService, "org-rt").value()->access_token, "replaced");

  ASSERT_TRUE(delete_stored_token(kService, "org-rt").ok());
  ASSERT_TRUE(forget_active_org(kService).ok());
  EXPECT_FALSE(read_stored_token(kService, "org-rt").value());
  EXPECT_FALSE(read_active_org(kService).value());
  // A second delete finds nothing and still succeeds, as with the memory store.
  EXPECT_TRUE(delete_stored_token(kService, "org-rt").ok());
  // This test has no fixture, so it has to take the shared store out itself.
  uninstall_secure_store("test over");
}

}  // namespace
}  // namespace vendrix::auth
