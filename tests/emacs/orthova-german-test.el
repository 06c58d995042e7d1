;;; orthova-german-test.el --- Emacs's German entries over orthova-list  -*- lexical-binding: t -*-

;; Run by run-emacs-tests.sh without ORTHOVA_DRIVE_A, so that the name Emacs
;; sends with -d chooses the built German disk.

(load (expand-file-name "orthova-language-common" (file-name-directory (or load-file-name buffer-file-name))) nil t)

(defconst orthova-german-text
  (concat "Die Stra\u00dfe f\u00fchrt \u00fcber die Br\u00fccke, aber der Wgg ist lang.\n"
          "Gr\u00fc\u00dfe aus K\u00f6ln: \u00c4rger im Haus und im Hauss, GR\u00dcSSE.\n"
          "Am Ende noch ein Fehlr.\n"))

(defun orthova-german-flagged (dictionary)
  (orthova-language-flagged orthova-german-text dictionary))

(defun orthova-german-expected ()
  (orthova-language-expected orthova-german-text '("Wgg" "Hauss" "Fehlr")))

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
