// Builds the precompiled Qt Test headers that the Qt Core tests reuse; it has
// no code of its own.
