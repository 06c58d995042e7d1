// The executable that carries the tests' precompiled header; it runs no
// tests of its own.
