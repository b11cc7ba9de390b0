#!/usr/bin/python3
"""A scripted SMTP server on 127.0.0.1 for the misbehaviour a real server does not show.

Prints its port on stdout once it listens. Answers every command with a well-behaved default reply
unless --reply VERB=REPLY overrides it (REPLY may hold several lines separated by "|"; the verb
"." stands for the end of the message, GREETING for the first words); --delay VERB=SECONDS waits
before that reply; --flood VERB=LINES puts that many "250-" lines before it; --endless VERB answers
that command with "250-" lines that never end; --hang-up-at VERB closes the connection when that
command arrives, and --hang-up-in-message after the first line of a message. --reply-rcpt ADDRESS=REPLY answers RCPT for
one address. The two lines after "AUTH LOGIN" are answered as the verbs AUTH-USER and AUTH-PASSWORD.
With --cert and --key a 220 reply to STARTTLS starts TLS. With --silent it accepts connections and
never says a word; with --trickle its replies arrive in pieces; --read-rate reads the message slowly.
Every line it receives is appended to OUTDIR/transcript.txt; a message ended by "." is written to
OUTDIR/message-N.eml.
"""
import argparse
import asyncio
import os
import ssl

DEFAULTS = {
    "GREETING": "220 mail.test scripted ESMTP",
    "EHLO": "250-mail.test|250-8BITMIME|250-AUTH LOGIN|250 STARTTLS",
    "AUTH": "334 VXNlcm5hbWU6",
    "AUTH-USER": "334 UGFzc3dvcmQ6",
    "AUTH-PASSWORD": "235 2.7.0 Authentication successful",
    "HELO": "250 mail.test",
    "STARTTLS": "220 Ready to start TLS",
    "MAIL": "250 OK",
    "RCPT": "250 OK",
    "DATA": "354 End data with <CR><LF>.<CR><LF>",
    "QUIT": "221 Bye",
    ".": "250 OK",
}


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--trickle", action="store_true",
                        help="write every reply in pieces of a few bytes, so the client reads it in parts")
    parser.add_argument("--hang-up-at", metavar="VERB",
                        help="close the connection without a reply when this command arrives")
    parser.add_argument("--hang-up-in-message", action="store_true",
                        help="close the connection after the first line of a message")
    parser.add_argument("--reply-rcpt", action="append", default=[], help="ADDRESS=REPLY (repeatable)")
    parser.add_argument("--cert", help="certificate file: a 220 reply to STARTTLS starts TLS")
    parser.add_argument("--key", help="private key of --cert")
    parser.add_argument("--reply", action="append", default=[], help="VERB=REPLY (repeatable)")
    parser.add_argument("--delay", action="append", default=[], help="VERB=SECONDS (repeatable)")
    parser.add_argument("--flood", metavar="VERB=LINES",
                        help="put this many 250- lines before the reply to this command")
    parser.add_argument("--endless", metavar="VERB",
                        help="answer this command with 250- lines, one every 10 ms, without end")
    parser.add_argument("--read-rate", type=int, default=0, metavar="BYTES",
                        help="read the message at most this many bytes a second")
    return parser.parse_args()


class Session:
    def __init__(self, args, replies, delays):
        self.args = args
        self.replies = replies
        self.delays = delays
        self.count = 0
        self.rcpt_replies = dict(item.partition("=")[::2] for item in args.reply_rcpt)

    def record(self, line):
        with open(os.path.join(self.args.outdir, "transcript.txt"), "ab") as f:
            f.write(line)

    async def send(self, writer, data):
        pieces = [data[i:i + 3] for i in range(0, len(data), 3)] if self.args.trickle else [data]
        for piece in pieces:
            writer.write(piece)
            await writer.drain()
            if self.args.trickle:
                await asyncio.sleep(0.005)

    def reply_to(self, verb, line):
        if verb == "RCPT":
            address = line.decode("ascii", "replace").partition("<")[2].partition(">")[0]
            if address in self.rcpt_replies:
                return self.rcpt_replies[address]
        return self.replies.get(verb, "500 Command not recognized")

    async def answer(self, writer, verb, line=b""):
        await asyncio.sleep(self.delays.get(verb, 0))
        reply = self.reply_to(verb, line)
        flood_verb, _, lines = (self.args.flood or "").partition("=")
        if verb == flood_verb.upper():
            for _ in range(int(lines) // 10000):
                await self.send(writer, b"250-x\r\n" * 10000)
        await self.send(writer, ("\r\n".join(reply.split("|")) + "\r\n").encode())
        return reply

    async def endless(self, writer):
        try:
            while True:
                await self.send(writer, b"250-x\r\n")
                await asyncio.sleep(0.01)
        except ConnectionError:
            pass

    async def serve(self, reader, writer):
        if self.args.silent:
            await reader.read()
            return
        await self.answer(writer, "GREETING")
        auth_steps = []
        while line := await reader.readline():
            self.record(line)
            verb = auth_steps.pop(0) if auth_steps else line.split(b" ")[0].strip().upper().decode(
                "ascii", "replace")
            if verb == self.args.hang_up_at:
                break
            if verb == self.args.endless:
                await self.endless(writer)
                break
            reply = await self.answer(writer, verb, line)
            if verb == "AUTH" and reply.startswith("334"):
                auth_steps = ["AUTH-USER", "AUTH-PASSWORD"]
            if verb == "AUTH-USER" and not reply.startswith("334"):
                auth_steps = []
            if verb == "STARTTLS" and reply.startswith("220") and self.args.cert:
                context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
                context.load_cert_chain(self.args.cert, self.args.key)
                await writer.start_tls(context)
            if verb == "DATA" and reply.startswith("354"):
                if not await self.receive_message(reader, writer):
                    break
            if verb == "QUIT":
                break
        writer.close()

    async def receive_message(self, reader, writer):
        data = bytearray()
        start = asyncio.get_running_loop().time()
        while (line := await reader.readline()) not in (b".\r\n", b""):
            if self.args.hang_up_in_message:
                return False
            data += line
            if self.args.read_rate:
                ahead = len(data) / self.args.read_rate - (asyncio.get_running_loop().time() - start)
                if ahead > 0.02:
                    await asyncio.sleep(ahead)
        if line != b".\r\n":
            return False
        self.count += 1
        with open(os.path.join(self.args.outdir, "message-%d.eml" % self.count), "wb") as f:
            f.write(data)
        await self.answer(writer, ".")
        return True


async def main():
    args = parse_args()
    replies = dict(DEFAULTS)
    for item in args.reply:
        verb, _, reply = item.partition("=")
        replies[verb.upper()] = reply
    delays = {}
    for item in args.delay:
        verb, _, seconds = item.partition("=")
        delays[verb.upper()] = float(seconds)
    session = Session(args, replies, delays)
    server = await asyncio.start_server(session.serve, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
