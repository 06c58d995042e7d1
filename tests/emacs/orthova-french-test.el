;;; orthova-french-test.el --- A French buffer over orthova-list  -*- lexical-binding: t -*-

;; Run by run-emacs-tests.sh without ORTHOVA_DRIVE_A, so that the name Emacs
;; sends with -d chooses the built French disk. Elided articles (l', qu',
;; jusqu', d') are one word for Emacs's French entries and are judged as the
;; article and the word; a wrong one is reported whole.

(load (expand-file-name "orthova-language-common" (file-name-directory (or load-file-name buffer-file-name))) nil t)

;; Emacs's shipped entry sends Latin-1, which holds neither œ nor ’.
(defconst orthova-french-latin1-text
  (concat "L'\u00e9t\u00e9 de l'\u00e9cole : qu'il vienne jusqu'\u00e0 demain, d'accord.\n"
          "Le c\u00e2ble de l'\u00e9colle, un pettit probl\u00e8me pour No\u00ebl.\n"
          "Le 1er mai, l'h\u00f4pital et l'hopital.\n"))

;; In UTF-8 the same with the typographic apostrophe, and œ (two bytes, one
;; character) before each misspelling, so that a count in bytes would land
;; the later words on the wrong characters.
(defconst orthova-french-utf8-text
  (concat "L\u2019\u00e9t\u00e9 de l\u2019\u00e9cole : qu\u2019il vienne jusqu\u2019\u00e0 demain.\n"
          "Le c\u0153ur de l\u2019\u00e9colle, un pettit probl\u00e8me pour No\u00ebl.\n"
          "\u0152uvres compl\u00e8tes, le 1er mai, l\u2019h\u00f4pital et l\u2019hopital.\n"))

(ert-deftest orthova-french-francais ()
  (should (equal (orthova-language-flagged orthova-french-latin1-text "francais")
                 (orthova-language-expected orthova-french-latin1-text
                                          '("l'\u00e9colle" "pettit" "l'hopital")))))

(ert-deftest orthova-french-utf8 ()
  (let ((ispell-local-dictionary-alist
         '(("orthova-fr" "[[:alpha:]]" "[^[:alpha:]]" "['\u2019]" t
            ("-B" "-d" "fr" "-i" "utf-8") nil utf-8))))
    (should (equal (orthova-language-flagged orthova-french-utf8-text "orthova-fr")
                   (orthova-language-expected orthova-french-utf8-text
                                            '("l\u2019\u00e9colle" "pettit" "l\u2019hopital"))))))
