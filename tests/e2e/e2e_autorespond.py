#!/usr/bin/python3
"""End-to-end run of the auto-responder: orvi attached to skypesim on a private session bus, the user
away with the away and not-on-list message rules on. Friends, strangers, a group chat and the user's
own messages write; the answers are read from skypesim's list of received commands.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_autorespond.py --build BUILD --source SRC [--shots DIR]
"""

import ast
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, run_main, start_attached, stop_orvi, wait_for  # noqa: E402

AWAY_IM = "[Auto Response]: I am currently away from my computer, I will return your IM"
AWAY_CALL = "MESSAGE bob [Auto Response]: I am currently away from my computer, I will return your call"
NOT_ON_LIST_IM = "[Auto Response]: Hello, please tell me why you would like to get in contact with me"

# alice with the auto-responder on, its away rules for messages and calls and its not-on-list rule for
# messages on; the response
# messages are left empty, so the program gives her the default texts.
SETTINGS = """<Settings><LogFile>True</LogFile><LastOwnerSkypeUsername>alice</LastOwnerSkypeUsername>
<Owner><SkypeHandle>alice</SkypeHandle><AdvancedMode>True</AdvancedMode><AutoRespond>
<AutoRespond_Enabled>True</AutoRespond_Enabled>
<When_Im_NOT_on_Call><RespondToIM><Enabled>True</Enabled></RespondToIM>
<RespondToCall><Enabled>True</Enabled></RespondToCall></When_Im_NOT_on_Call>
<When_Person_Not_on_contactlist><RespondToIM><Enabled>True</Enabled></RespondToIM></When_Person_Not_on_contactlist>
</AutoRespond></Owner></Settings>"""


def returned(text):
    """The single value a gdbus call printed, e.g. "(866,)" or "('#alice/$...',)"; None on failure."""
    try:
        return ast.literal_eval(text.strip())[0]
    except (ValueError, SyntaxError, IndexError):
        return None


def replies_to(s, name):
    return [c for c in s.commands() if c.startswith(f"MESSAGE {name} ")]


def handled(s, chat_message_id):
    """The program has the message's text: both requests were answered and handled."""
    return f"SkypeControl1ChatMsgInfo:  ChatMsgID: {chat_message_id}  ChatMsgProperty: BODY" in s.log()


def run(s):
    orvi = start_attached(s, SETTINGS)
    check("SEARCH FRIENDS " in s.commands(), "orvi asked for the friends list")

    s.skypesim("SetUserStatus", "AWAY")
    check(wait_for(lambda: "SkypeControl1UserStatus: AWAY" in s.log(), 10), "the user went away")

    # bob writes twice within a minute: one answer.
    first = returned(s.skypesim("ContactWrites", "bob", "are you there?"))
    check(wait_for(lambda: replies_to(s, "bob"), 10), "bob's message is answered")
    second = returned(s.skypesim("ContactWrites", "bob", "hello?"))
    check(first is not None and second is not None, "skypesim took bob's two messages")
    check(wait_for(lambda: handled(s, second), 10), "orvi read bob's second message")
    bob = replies_to(s, "bob")
    check(bob == [f"MESSAGE bob {AWAY_IM}"], f"one auto-response, the away text, reached bob: {bob}")

    # Someone who is not on the contact list gets the not-on-list text.
    s.skypesim("StrangerWrites", "zed", "who are you?")
    check(wait_for(lambda: f"MESSAGE zed {NOT_ON_LIST_IM}" in s.commands(), 10),
          "the stranger gets the not-on-list text")

    # A friend added during the run is a contact at once.
    s.skypesim("AddFriend", "dave", "Dave Brown")
    s.skypesim("ContactWrites", "dave", "I added you")
    check(wait_for(lambda: replies_to(s, "dave"), 10), "the new friend's message is answered")
    check(replies_to(s, "dave") == [f"MESSAGE dave {AWAY_IM}"], "the new friend gets the away text")

    # A message in a group chat is answered privately, to its sender.
    chat = returned(s.skypesim("CreateGroupChat", "['bob', 'carol']"))
    check(bool(chat), f"skypesim made a group chat {chat}")
    group_message = returned(s.skypesim("ChatWrites", chat or "", "carol", "hello all"))
    check(wait_for(lambda: replies_to(s, "carol"), 10), "carol's group chat message is answered")
    check(wait_for(lambda: handled(s, group_message), 10), "orvi read the group chat message")
    check(all(c.startswith("MESSAGE carol [Auto Response]: ") for c in replies_to(s, "carol")),
          "the answer went to carol alone")
    check(not [c for c in s.commands() if c.startswith("MESSAGE #") or c.startswith("CHATMESSAGE ")],
          "nothing was written into the group chat")

    # The user's own messages, typed in Skype or sent by orvi itself, are never answered.
    own = returned(s.skypesim("UserTypes", "bob", "typed at the Skype window"))
    check(wait_for(lambda: handled(s, own), 10), "orvi read the user's own message")
    check(len(replies_to(s, "bob")) == 1, "the user's own message to bob brought no answer")
    check(not replies_to(s, "alice"), "the user is never answered")

    # bob calls while the user is away: the away text for calls goes to him, then his call is ended.
    call = int(re.search(r"\d+", s.skypesim("Ring", "bob")).group(0))
    check(wait_for(lambda: f"SET CALL {call} STATUS  FINISHED" in s.commands(), 15),
          "bob's call is answered and ended")
    check(AWAY_CALL in replies_to(s, "bob"), "bob gets the away text for calls")
    s.screenshot("e2e-autorespond.png")

    stop_orvi(orvi)


if __name__ == "__main__":
    sys.exit(run_main(run))
