// The text saxes holds between two chunks, as the reader learns it: the
// states of saxes 6.0.0 in which it holds text for the reader's handler and
// for none, learned by the probe and not written down; and a parser that
// holds its text otherwise makes the probe fail loudly, before any file is
// read wrong.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SaxesParser } from 'saxes';

import { learnHeldStates } from '../src/score/held-text.js';

const range = (first, last) => Array.from({ length: last - first + 1 }, (_, i) => first + i);

test('the probe learns saxes 6.0.0\'s states: text, entities and CDATA for the handler; the DOCTYPE, comments and processing instructions for none', () => {
  const states = learnHeldStates(SaxesParser);
  assert.deepEqual([...states.forHandler].sort((a, b) => a - b), [13, 20, 21, 22]);
  assert.deepEqual([...states.forNobody].sort((a, b) => a - b), [...range(2, 12), ...range(17, 19), 25, 26]);
  assert.deepEqual([states.entity, states.text], [14, 13]);
});

// Parsers that a saxes upgrade could be: each holds its text otherwise.
class TextElsewhere extends SaxesParser {
  write(chunk) {
    super.write(chunk);
    this.held = this.text;
    this.text = '';
    return this;
  }
}

class OneState extends SaxesParser {
  write(chunk) {
    super.write(chunk);
    Object.defineProperty(this, 'state', { value: 0 });
    return this;
  }
}

class EntityElsewhere extends SaxesParser {
  write(chunk) {
    super.write(chunk);
    this.entityName = this.entity;
    this.entity = '';
    return this;
  }
}

const MOVED = [
  ['the text held under another name', TextElsewhere, /after "<a>xy" \(text\) it holds "", not "xy"/],
  ['every kind of text in one state', OneState, /share its state 0/],
  ['an entity\'s name held under another name', EntityElsewhere, /an entity's name is held otherwise/],
];
for (const [name, Parser, message] of MOVED)
  test(`the probe refuses a parser with ${name}`, () => {
    assert.throws(() => learnHeldStates(Parser), (error) => error.message.includes('the reader is made for saxes 6.0.0') && message.test(error.message));
  });
