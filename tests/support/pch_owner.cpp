// Nothing: the target exists to compile the tests' precompiled headers once.
