// The worker of the answer reader (answerReader.ts): runs each command it is
// sent on the command channel, as the page would, and hands the value back,
// raw bytes transferred. Requests run side by side.
import { replyTo, type AnswerRequest } from './answerReader';

declare const self: DedicatedWorkerGlobalScope;

self.onmessage = async (event: MessageEvent<AnswerRequest>) => {
  const reply = await replyTo((url, init) => fetch(url, init), event.data);
  self.postMessage(reply, reply.ok && reply.value instanceof ArrayBuffer ? [reply.value] : []);
};
