"""Python's enchant module (python3-enchant) with the orthova provider:
the provider and its dictionaries, check, suggest, the session and the
personal list, two variants and two other languages in one process. Run by run-enchant-tests.sh."""
import os
import sys

import enchant

failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures += 1


broker = enchant.Broker()
check("orthova" in [p.name for p in broker.describe()], "the broker lists the orthova provider")
tags = [tag for tag, provider in broker.list_dicts() if provider.name == "orthova"]
check({"en_US", "en_GB", "en_CA", "en_AU"} <= set(tags), "it offers the variants: %s" % tags)

us = enchant.Dict("en_US")
check(us.provider.name == "orthova", "en_US comes from orthova (enchant.ordering)")
check(us.check("garden") and us.check("Garden") and us.check("GARDEN"), "garden in each case")
check(not us.check("teh") and not us.check("colour"), "teh and colour are misspelled in American English")
check(us.check("don't"), "an apostrophe inside a word")
check(us.suggest("teh")[:1] == ["the"], "the first suggestion for teh: %s" % us.suggest("teh")[:5])
check(us.suggest("wrold")[:1] == ["world"], "the first suggestion for wrold: %s" % us.suggest("wrold")[:5])

us.add_to_session("zorpish")
check(us.check("zorpish"), "a word added to the session")
us.add("blickety")
check(us.check("blickety"), "a word added to the personal list")

gb = enchant.Dict("en_GB")
check(gb.check("colour") and not gb.check("teh"), "British English in the same process")
check(not us.check("colour") and us.check("color"), "and American English again")

# The other languages under their locale names, in the same process.
check({"de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT", "pt_BR", "nl_NL", "sv_SE"} <= set(tags),
      "it offers the languages: %s" % tags)
de = enchant.Dict("de_DE")
check(de.check("Stra\u00dfe") and de.check("STRASSE") and de.check("f\u00fcr") and not de.check("fur"),
      "German words with their letters")
check("Schl\u00fcssel" in de.suggest("Schlussel")[:5], "Schl\u00fcssel among the first five for Schlussel: %s"
      % de.suggest("Schlussel")[:5])
fr = enchant.Dict("fr_FR")
check(fr.check("l'\u00e9t\u00e9") and not fr.check("l'\u00e9te") and not fr.check("Stra\u00dfe"),
      "French, elisions included")
check(not us.check("Stra\u00dfe") and us.check("garden"), "and American English again after them")

sys.exit(1 if failures else 0)
