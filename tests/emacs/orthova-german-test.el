;;; orthova-german-test.el --- Emacs's German entries over orthova-list  -*- lexical-binding: t -*-

;; Run by run-emacs-tests.sh without ORTHOVA_DRIVE_A, so that the name Emacs
;; sends with -d chooses the built German disk.

(require 'ert)
(require 'ispell)
(require 'cl-lib)

(setq ispell-program-name (getenv "ORTHOVA_LIST")
      ispell-personal-dictionary nil
      ispell-silently-savep t)

(defconst orthova-german-text
  (concat "Die Stra\u00dfe f\u00fchrt \u00fcber die Br\u00fccke, aber der Wgg ist lang.\n"
          "Gr\u00fc\u00dfe aus K\u00f6ln: \u00c4rger im Haus und im Hauss, GR\u00dcSSE.\n"
          "Am Ende noch ein Fehlr.\n"))

(defun orthova-german-flagged (dictionary)
  "The (WORD . POSITION) pairs `ispell-buffer' stops at with DICTIONARY."
  (let (flagged)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (_miss _guess word start _end)
                 (push (cons word start) flagged)
                 nil)))
      (with-temp-buffer
        (insert orthova-german-text)
        (ispell-change-dictionary dictionary)
        (ispell-buffer)))
    (ispell-kill-ispell t)
    (nreverse flagged)))

(defun orthova-german-expected ()
  (with-temp-buffer
    (insert orthova-german-text)
    (mapcar (lambda (w)
              (goto-char (point-min))
              (re-search-forward (concat "\\b" w "\\b"))
              (cons w (match-beginning 0)))
            '("Wgg" "Hauss" "Fehlr"))))

;; Emacs's shipped German entries send Latin-1 and -d deutsch.
(ert-deftest orthova-german-deutsch8 ()
  (should (equal (orthova-german-flagged "deutsch8") (orthova-german-expected))))
(ert-deftest orthova-german-german8 ()
  (should (equal (orthova-german-flagged "german8") (orthova-german-expected))))

;; The guesses Emacs offers: the accented word first, through Latin-1.
(ert-deftest orthova-german-guesses-put-the-accented-word-first ()
  (let (guesses)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (miss _guess word _start _end)
                 (push (cons word (car miss)) guesses)
                 nil)))
      (with-temp-buffer
        (insert "Das ist fur dich, uber alles und die Strasse.\n")
        (ispell-change-dictionary "deutsch8")
        (ispell-buffer)))
    (ispell-kill-ispell t)
    (should (equal (nreverse guesses)
                   '(("fur" . "f\u00fcr") ("uber" . "\u00fcber") ("Strasse" . "Stra\u00dfe"))))))
