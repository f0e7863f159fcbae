"""Signs one GET again and again with botocore's S3 signer for about a second and prints the
signings per second. Usage: python3 botocore_sign_rate.py URL SERVICE REGION
Exits with 3 when botocore is not installed."""
import sys
import time

try:
    import botocore.auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
except ImportError:
    sys.exit(3)

url, service, region = sys.argv[1:4]
signer = botocore.auth.S3SigV4Auth(Credentials('S3RVER', 'S3RVER'), service, region)


def run(n):
    start = time.perf_counter()
    for _ in range(n):
        signer.add_auth(AWSRequest(method='GET', url=url))
    return time.perf_counter() - start


run(200)  # warm up
n = 1000
while run(n) < 0.2:
    n *= 2
best = min(run(n) for _ in range(5))
print(n / best)
