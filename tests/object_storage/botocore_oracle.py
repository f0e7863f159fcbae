"""Signs each request of a JSON file with botocore's S3 signer and prints, one line each, the
Authorization header, the payload hash and the path botocore would send. Usage:
    python3 botocore_oracle.py CASES.json
Exits with 3 when botocore is not installed."""
import datetime
import json
import sys
import types

try:
    import botocore.auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
    from botocore.utils import percent_encode
except ImportError:
    sys.exit(3)


def fix_time(amz_date):
    fixed = datetime.datetime.strptime(amz_date, '%Y%m%dT%H%M%SZ')
    if hasattr(botocore.auth, 'get_current_datetime'):
        botocore.auth.get_current_datetime = lambda *args, **kwargs: fixed
    else:  # older botocore reads utcnow()
        class Fixed(datetime.datetime):
            @classmethod
            def utcnow(cls):
                return fixed

        botocore.auth.datetime = types.SimpleNamespace(datetime=Fixed)


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        cases = json.load(f)
    for c in cases:
        fix_time(c['time'])
        # The key as botocore's S3 serializer puts it into the path.
        url = c['endpoint'] + c['basePath'] + percent_encode(c['key'], safe='/~')
        request = AWSRequest(method=c['method'], url=url, headers=dict(c['headers']),
                             data=bytes.fromhex(c['bodyHex']), params=[tuple(p) for p in c['params']])
        credentials = Credentials(c['accessKey'], c['secretKey'])
        botocore.auth.S3SigV4Auth(credentials, c['service'], c['region']).add_auth(request)
        path = url.split('://', 1)[1]
        path = path[path.find('/'):] if '/' in path else '/'
        print(request.headers['Authorization'] + '\t' + request.headers['X-Amz-Content-SHA256'] + '\t' + path)


main()
