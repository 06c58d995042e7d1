;;; orthova-french-test.el --- A French buffer over orthova-list  -*- lexical-binding: t -*-

;; Run by run-emacs-tests.sh without ORTHOVA_DRIVE_A, so that the name Emacs
;; sends with -d chooses the built French disk. Elided articles (l', qu',
;; jusqu', d') are one word for Emacs's French entries and are judged as the
;; article and the word; a wrong one is reported whole.

(require 'ert)
(require 'ispell)
(require 'cl-lib)

(setq ispell-program-name (getenv "ORTHOVA_LIST")
      ispell-personal-dictionary nil
      ispell-silently-savep t)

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

(defun orthova-french-flagged (text dictionary)
  "The (WORD . POSITION) pairs `ispell-buffer' stops at in TEXT with DICTIONARY."
  (let (flagged)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (_miss _guess word start _end)
                 (push (cons word start) flagged)
                 nil)))
      (with-temp-buffer
        (insert text)
        (ispell-change-dictionary dictionary)
        (ispell-buffer)))
    (ispell-kill-ispell t)
    (nreverse flagged)))

(defun orthova-french-expected (text words)
  "Each of WORDS with the position where it stands in TEXT."
  (with-temp-buffer
    (insert text)
    (goto-char (point-min))
    (mapcar (lambda (w)
              (search-forward w)
              (cons w (match-beginning 0)))
            words)))

(ert-deftest orthova-french-francais ()
  (should (equal (orthova-french-flagged orthova-french-latin1-text "francais")
                 (orthova-french-expected orthova-french-latin1-text
                                          '("l'\u00e9colle" "pettit" "l'hopital")))))

(ert-deftest orthova-french-utf8 ()
  (let ((ispell-local-dictionary-alist
         '(("orthova-fr" "[[:alpha:]]" "[^[:alpha:]]" "['\u2019]" t
            ("-B" "-d" "fr" "-i" "utf-8") nil utf-8))))
    (should (equal (orthova-french-flagged orthova-french-utf8-text "orthova-fr")
                   (orthova-french-expected orthova-french-utf8-text
                                            '("l\u2019\u00e9colle" "pettit" "l\u2019hopital"))))))
